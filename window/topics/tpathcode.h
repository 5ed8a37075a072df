// The topic path language's token codes and error codes, shared by the tokenizer, the parser,
// the evaluator and the language bindings.
//
// The parser turns a path into a list of fields, each a code and a text (TPathField), in
// postfix order: operands before their operator, a step's axis, node test and predicates in
// that order. The evaluator runs that list. The same list written out is the postfix text that
// Parse returns and scripts read: every field is one blank, the code byte and the text, with
// each blank inside a literal or a find term written as TP_BLANKMARK. The list holds the texts
// as typed, so nothing is read back from the postfix text.
//
// What the parser guarantees the evaluator: no more than TP_MAXNESTING expressions lie inside
// one another (parentheses, predicates, arguments); binary operators follow both operands; a
// location path that pushes contexts ends with TP_UNWIND and the count; no field of a
// "token only" code is written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Parsing recurses once per nested expression.
constexpr uint16_t TP_MAXNESTING = 256;

// Codes. Those whose meaning says "token" are tokenizer results that the parser never writes.
//
//  code                    field text              meaning
enum : uint8_t {
    TP_END = 1,             //                      end of the input or of the fields
    TP_NUMLIT = 2,          // digits and dots      number: its longest leading number
    TP_STAR = 128,          // "*"                  name test *
    TP_PREFIX = 129,        // the prefix           name test prefix:*
    TP_AND = 130,           //                      and
    TP_AT = 131,            //                      token "@" (written as the attribute axis)
    TP_AXISNAME = 132,      // the axis name        a step begins: node test, predicates follow
    TP_COLON = 133,         //                      token ":"
    TP_COMMA = 134,         //                      token ","
    TP_COLONCOLON = 135,    //                      token "::"
    TP_DOTDOT = 136,        //                      token ".." (written as parent::node())
    TP_SLASHSLASH = 137,    //                      token "//" (written as a step)
    TP_DIV = 138,           //                      div
    TP_DOT = 139,           //                      token "." (written as self::node())
    TP_EQ = 140,            //                      =
    TP_FUNCNAME = 141,      // the function name    function call, after its arguments
    TP_FIND = 142,          // the query            full-text search term find(...)
    TP_GTE = 143,           //                      >=
    TP_GT = 144,            //                      >
    TP_LBOX = 145,          //                      [ : a predicate up to the matching TP_RBOX
    TP_LTE = 146,           //                      <=
    TP_LT = 147,            //                      <
    TP_LPAREN = 148,        //                      ( before a function's arguments: the marker
    TP_MATCH = 149,         //                      ~
    TP_MINUS = 150,         //                      binary -
    TP_MOD = 151,           //                      mod
    TP_NODETYPE = 152,      // "text()" as typed,   node type test
                            // "node()", "topic()"
    TP_MUL = 153,           //                      * as an operator
    TP_NEGATE = 154,        //                      never written: negates a boolean
    TP_NE = 155,            //                      !=
    TP_NOMATCH = 156,       //                      !~
    TP_OR = 157,            //                      or
    TP_ERROR = 158,         // "ERR=2957>"          the last field after a syntax error
    TP_SLASH = 159,         //                      / : the list on top becomes the context
    TP_PLUS = 160,          //                      +
    TP_NAME = 161,          // the name             name test
    TP_QUOTEDSTRING = 162,  // the literal          literal, without its quotes
    TP_RBOX = 163,          //                      ] : ends a predicate
    TP_ROOT = 164,          //                      / at the start: the root topic
    TP_RPAREN = 165,        //                      token ")"
    TP_UNARYMINUS = 167,    //                      unary -: one for an odd number of signs
    TP_UNION = 168,         //                      |
    TP_UNWIND = 169,        // the count            end of a location path: drops as many
                            //                      contexts as the path pushed
    TP_VARIABLE = 170,      // the name, no $       variable reference
};

// Stands for a blank inside a literal or a find term in the postfix text, where the blank
// separates fields. The fields themselves keep the blank.
constexpr char TP_BLANKMARK = char(166);

// Errors, thrown as uint32_t inside the path object and kept as its error code.
constexpr uint32_t TPE_STACKEMPTY = 2900;     // a value or context taken from an empty stack
constexpr uint32_t TPE_NOCONTEXT = 2901;      // no context topic; or the book has no root topic
constexpr uint32_t TPE_NOTLIST = 2902;        // a node list was needed and another type found
constexpr uint32_t TPE_BADCODE = 2906;        // a field of a code that has no evaluation
constexpr uint32_t TPE_BADAXIS = 2907;        // an axis name that is not in the axis table
constexpr uint32_t TPE_OPERANDS = 2908;       // fewer operands or other arguments than needed
constexpr uint32_t TPE_NOSTEPCONTEXT = 2910;  // a step, find term or filter without its input
constexpr uint32_t TPE_NORESULT = 2911;       // the evaluation left no value
constexpr uint32_t TPE_BADFUNCTION = 2912;    // a function name that is not in the table
constexpr uint32_t TPE_TYPES = 2913;          // comparison operands of a type it cannot compare
constexpr uint32_t TPE_NONODE = 2914;         // SelectSingleTopic found nothing
constexpr uint32_t TPE_FUNCCONTEXT = 2915;    // a function that needs the context has none
constexpr uint32_t TPE_DIVZERO = 2917;        // division or modulo by zero
constexpr uint32_t TPE_NOBOOK = 2919;         // no book, or a context topic of another book
// Syntax errors.
constexpr uint32_t TPE_NOAXISSEP = 2952;   // an axis name without "::"
constexpr uint32_t TPE_NONODETEST = 2953;  // a step without a node test
constexpr uint32_t TPE_NOLPAREN = 2954;    // a node type or function name without "("
constexpr uint32_t TPE_NORPAREN = 2955;    // "(" never closed; a find( argument never closed;
                                           // expressions nested deeper than TP_MAXNESTING
constexpr uint32_t TPE_NOTEXTEND = 2956;   // "text(" without ")"
constexpr uint32_t TPE_NORBOX = 2957;      // a predicate without "]"
constexpr uint32_t TPE_NOVARNAME = 2958;   // "$" without a name
constexpr uint32_t TPE_OPENEND = 2960;     // "/" at the end of a path; a literal never closed
constexpr uint32_t TPE_BANG = 2961;        // "!" followed by neither "=" nor "~"
constexpr uint32_t TPE_BADCHAR = 2962;     // a character that starts no token; a token left
                                           // after a complete expression
constexpr uint32_t TPE_COLONS = 2963;      // a name with a second ":"
constexpr uint32_t TPE_NOSTAR = 2964;      // "prefix:" without "*"

// One parsed field.
struct TPathField {
    uint8_t code = TP_END;
    std::string text;
};
using TPathFields = std::vector<TPathField>;

// The postfix text of the fields: per field a blank, the code byte and the text, with the
// blanks of a literal or find term written as TP_BLANKMARK.
std::string TPathPostfix(const TPathFields& fields);
