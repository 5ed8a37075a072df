// The XPath engine's postfix code and error numbers, shared by the parser, the evaluator, the
// axes, the comparisons and the function library.
//
// The parser turns an expression into a text of fields. Every field is one blank, one code byte
// and, for some codes, a text; so the code begins with a blank. The evaluator reads it as a
// record (base/core/record.h) whose delimiter is that blank, with quotes switched off: a literal
// may hold quote characters, and an open quote must not swallow the fields after it.
//
// What the parser guarantees the evaluator: the code is shorter than sizeString, holds at most
// maxNrFields fields, every field, code byte included, is shorter than sizeLine, and no more
// than XP_MAXNESTING expressions lie inside one another (parentheses, predicates, arguments).
// Binary operators follow both operands; a location path ends with XP_UNWIND.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Parsing and evaluating recurse once per nested expression, and both may run on a thread with
// a small stack: the parser takes under 1 KiB of stack per level in an optimised build.
constexpr uint16_t XP_MAXNESTING = 16;

// Postfix codes. "token" codes are tokenizer results that the parser never writes; the evaluator
// rejects them, and XP_ANYNAME, XP_PREFIX, XP_NODETYPE and XP_RBOX outside a step or a predicate,
// with XPE_BADCODE.
//
//  code                    field text              meaning
enum : uint8_t {
    XP_END = 1,             //                      no field left (never written): ends the run
    XP_NMBR = 2,            // digits and dots      number: pushes its longest leading number
    XP_ANYNAME = 128,       // "*"                  name test *: elements (every attribute)
    XP_PREFIX = 129,        // the prefix           name test prefix:* : names that begin with
                            //                      the prefix and a colon
    XP_AND = 130,           //                      and: both operands as booleans
    XP_AT = 131,            //                      token "@", written as the attribute axis
    XP_AXISNAME = 132,      // the axis name        a location step begins: then an optional
                            //                      XP_QUOTEDSTRING, a node test, predicates
    XP_COLON = 133,         //                      token ":"
    XP_COMMA = 134,         //                      token ","
    XP_AXISSEP = 135,       //                      token "::"
    XP_DOTDOT = 136,        //                      token "..", written as parent::node()
    XP_DSLASH = 137,        //                      token "//", written as the step
                            //                      descendant-or-self::node() between paths
    XP_DIV = 138,           //                      div: an error for a zero or NaN divisor
    XP_DOT = 139,           //                      token ".", written as self::node()
    XP_EQ = 140,            //                      =
    XP_FUNCTION = 141,      // the function name    function call, after its arguments
    XP_GTE = 142,           //                      >=
    XP_GT = 143,            //                      >
    XP_LBOX = 144,          //                      [ : a predicate's code follows up to the
                            //                      matching XP_RBOX
    XP_LTE = 145,           //                      <=
    XP_LT = 146,            //                      <
    XP_LPAREN = 147,        //                      ( before a function's arguments: pushes the
                            //                      argument marker (a value of this type)
    XP_RX = 148,            //                      ~ : the left side matches the pattern
    XP_MINUS = 149,         //                      binary -
    XP_MOD = 150,           //                      mod: an error for a zero or NaN divisor
    XP_NODETYPE = 151,      // "text()", "node()"   node type test: text(), comment(), node(),
                            // ...                  processing-instruction()
    XP_MUL = 152,           //                      * as an operator
    XP_NEGATE = 153,        //                      never written: negates a boolean
    XP_NE = 154,            //                      !=
    XP_NRX = 155,           //                      !~ : the left side does not match
    XP_OR = 156,            //                      or: both operands as booleans
    XP_ERROR = 157,         // "ERR=2853>"          the last field after a syntax error; the
                            //                      code is then never evaluated
    XP_PATH = 158,          //                      / between steps: the node set on top of the
                            //                      values becomes the context of the next step
    XP_PLUS = 159,          //                      +
    XP_NAME = 160,          // the name             name test; elsewhere pushed as a string
                            //                      holding the whole field, code byte included
    XP_QUOTEDSTRING = 161,  // the literal          literal, its spaces marked (see below)
    XP_RBOX = 162,          //                      ] : ends a predicate
    XP_ROOT = 163,          //                      / at the start: the document becomes the
                            //                      context
    XP_RPAREN = 164,        //                      token ")"
    XP_UNARYMINUS = 166,    //                      unary -: one for an odd number of signs
    XP_UNION = 167,         //                      |
    XP_UNWIND = 168,        // the count            end of a location path: drops as many
                            //                      contexts as the path made
    XP_VARIABLE = 169,      // the name, no $       variable reference
};

// The order in which a predicate numbers the nodes it tests. Forward (list order) is the only
// one in use.
enum direction : int32_t { dirForward = 2 };

// Error numbers, thrown as uint32_t inside the engine and kept as the evaluator's error.
// 2803-2805 and 2810 are not used.
// Evaluation:
constexpr uint32_t XPE_STACKEMPTY = 2800;   // the value stack held no operand where one was needed
constexpr uint32_t XPE_NOCONTEXT = 2801;    // context node empty or neither document nor element;
                                            // string value of an empty node handle
constexpr uint32_t XPE_NOTNODESET = 2802;   // a node set was required and another type was found
constexpr uint32_t XPE_BADCODE = 2806;      // a code that may not stand at that place
constexpr uint32_t XPE_BADAXIS = 2807;      // unknown axis name
constexpr uint32_t XPE_OPERANDS = 2808;     // wrong number of operands or arguments
constexpr uint32_t XPE_PILITERAL = 2809;    // a literal given to a node test other than
                                            // processing-instruction
constexpr uint32_t XPE_RESULTS = 2811;      // the evaluation did not leave exactly one value
constexpr uint32_t XPE_BADFUNCTION = 2812;  // unknown function name
constexpr uint32_t XPE_TYPES = 2813;        // operand types that the operator does not compare
constexpr uint32_t XPE_NONODE = 2814;       // SelectSingleNode: the node set is empty
constexpr uint32_t XPE_NOCONTEXTITEM = 2815;  // a function needs the context item; there is none
// A regular expression ran past the bounds set for matching document text (~, !~, match).
constexpr uint32_t XPE_MATCHLIMIT = 2816;
constexpr uint32_t XPE_DIVZERO = 2817;      // division or remainder by zero
// These two are raised while evaluating, although their numbers lie among the syntax errors.
constexpr uint32_t XPE_NOVARIABLES = 2865;  // a variable referenced without a variable table
constexpr uint32_t XPE_UNSUPPORTED = 2866;  // id and namespace-uri, which are not provided
// Syntax, raised by the parser:
constexpr uint32_t XPE_BADENTITY = 2850;    // unknown entity name after "&" (also &#0;)
constexpr uint32_t XPE_OPENENTITY = 2851;   // "&" without a closing ";"
constexpr uint32_t XPE_NOAXISSEP = 2852;    // axis name not followed by "::" (child: :x)
constexpr uint32_t XPE_NONODETEST = 2853;   // a step without a node test
// Function name or node type not followed by "(". No expression reaches it: the tokenizer
// makes those tokens only when a "(" follows.
constexpr uint32_t XPE_NOLPAREN = 2854;
constexpr uint32_t XPE_NORPAREN = 2855;     // missing ")"
constexpr uint32_t XPE_NODETYPEARG = 2856;  // an argument to a node type other than
                                            // processing-instruction
constexpr uint32_t XPE_NORBOX = 2857;       // missing "]" after a predicate
constexpr uint32_t XPE_NOVARNAME = 2858;    // "$" without a name
constexpr uint32_t XPE_PIARG = 2859;        // processing-instruction's argument is no literal
constexpr uint32_t XPE_OPENEND = 2860;      // "/" at the end of a path; literal without its
                                            // closing quote
constexpr uint32_t XPE_BANG = 2861;         // "!" not followed by "=" or "~"
constexpr uint32_t XPE_BADCHAR = 2862;      // a character that begins no token
constexpr uint32_t XPE_COLONS = 2863;       // a second ":" in a name
// A prefix name test not followed by ":" and "*". No expression reaches it: the tokenizer makes
// a prefix only when ":" and "*" follow.
constexpr uint32_t XPE_NOSTAR = 2864;
// The expression is beyond the engine's limits: sizeString bytes or more of text, or a code
// that would break the guarantees above.
constexpr uint32_t XPE_TOOLONG = 2867;

// A space inside a literal is carried as this byte, since the blank separates fields. The byte
// stands for a space only where it cannot belong to a UTF-8 letter: a 0xA5 that a lead byte's
// letter still awaits is that letter's own byte (å is C3 A5) and stays. Valid UTF-8 therefore
// reads back exactly; only text that is not UTF-8 can be misread (a lone 0xA5, or a space right
// after a cut letter).
constexpr char XP_BLANKMARK = char(0xA5);
// The field text of a literal: every space marked.
std::string XPathMarkBlanks(std::string_view literal);
// The literal again from its field text: every mark that is no part of a letter is a space.
std::string XPathUnmarkBlanks(std::string_view field);
