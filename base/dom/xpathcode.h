// The XPath engine's postfix code, shared by the parser, the evaluator, the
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
// Internal to the XPath engine: not part of base/tamsel.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/core/errors.h"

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
