#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/core/record.h"
#include "base/dom/xpath.h"

// The case tables are laid out by hand, one case a line.
// clang-format off

namespace {

// The code's fields, split at the blank that precedes each.
std::vector<std::string> split(const std::string& code) {
    std::vector<std::string> fields;
    if (code.empty()) return fields;
    EXPECT_EQ(code[0], ' ') << "a code begins with a blank";
    size_t begin = 1;
    for (size_t blank; (blank = code.find(' ', begin)) != std::string::npos; begin = blank + 1) {
        fields.push_back(code.substr(begin, blank - begin));
    }
    fields.push_back(code.substr(begin));
    return fields;
}

const char* mnemonic(uint8_t code) {
    switch (code) {
        case XP_NMBR: return "num";
        case XP_ANYNAME: return "any";
        case XP_PREFIX: return "prefix";
        case XP_AND: return "and";
        case XP_AXISNAME: return "axis";
        case XP_DIV: return "div";
        case XP_EQ: return "=";
        case XP_FUNCTION: return "fn";
        case XP_GTE: return ">=";
        case XP_GT: return ">";
        case XP_LBOX: return "[";
        case XP_LTE: return "<=";
        case XP_LT: return "<";
        case XP_LPAREN: return "(";
        case XP_RX: return "~";
        case XP_MINUS: return "-";
        case XP_MOD: return "mod";
        case XP_NODETYPE: return "type";
        case XP_MUL: return "*";
        case XP_NE: return "!=";
        case XP_NRX: return "!~";
        case XP_OR: return "or";
        case XP_ERROR: return "";
        case XP_PATH: return "/";
        case XP_PLUS: return "+";
        case XP_NAME: return "name";
        case XP_QUOTEDSTRING: return "lit";
        case XP_RBOX: return "]";
        case XP_ROOT: return "root";
        case XP_UNARYMINUS: return "neg";
        case XP_UNION: return "|";
        case XP_UNWIND: return "unwind";
        case XP_VARIABLE: return "var";
        default: return "?";
    }
}

// The code in a readable form: each field as the mnemonic of its code, then ":" and its text
// when it has one; the error field as its text alone.
std::string readable(const std::string& code) {
    std::string out;
    for (const std::string& field : split(code)) {
        if (!out.empty()) out += ' ';
        const auto c = static_cast<uint8_t>(field[0]);
        out += mnemonic(c);
        if (field.size() > 1) out += (c == XP_ERROR ? "" : ":") + field.substr(1);
    }
    return out;
}

std::string parsed(const char* expression, uint32_t* error = nullptr) {
    CXPath xpath;
    std::string code = xpath.Parse(expression);
    if (error) *error = xpath.Error();
    return code;
}

// The exact bytes of a code from its fields.
std::string code(std::initializer_list<std::pair<uint8_t, const char*>> fields) {
    std::string out;
    for (const auto& [c, text] : fields) out += std::string(" ") + char(c) + text;
    return out;
}

TEST(XPathParse, ExamplesGiveTheirExactCode) {
    const struct {
        const char* expression;
        std::string expect;
    } cases[] = {
        {"a/b[@c='x']",
         code({{XP_AXISNAME, "child"}, {XP_NAME, "a"}, {XP_PATH, ""}, {XP_AXISNAME, "child"},
               {XP_NAME, "b"}, {XP_LBOX, ""}, {XP_AXISNAME, "attribute"}, {XP_NAME, "c"},
               {XP_QUOTEDSTRING, "x"}, {XP_EQ, ""}, {XP_RBOX, ""}, {XP_UNWIND, "1"}})},
        {"//p",
         code({{XP_ROOT, ""}, {XP_AXISNAME, "descendant-or-self"}, {XP_NODETYPE, "node()"},
               {XP_PATH, ""}, {XP_AXISNAME, "child"}, {XP_NAME, "p"}, {XP_UNWIND, "2"}})},
        {"concat('a', 1 + 2)",
         code({{XP_LPAREN, ""}, {XP_QUOTEDSTRING, "a"}, {XP_NMBR, "1"}, {XP_NMBR, "2"},
               {XP_PLUS, ""}, {XP_FUNCTION, "concat"}})},
        // A blank inside a literal is marked, so that it does not split the field.
        {"'x y'", code({{XP_QUOTEDSTRING, "x\xA5y"}})},
    };
    for (const auto& c : cases) {
        uint32_t error = 1;
        EXPECT_EQ(parsed(c.expression, &error), c.expect) << c.expression;
        EXPECT_EQ(error, 0u) << c.expression;
    }
}

TEST(XPathParse, CodeOfExpressions) {
    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        // Operators: precedence, left associativity, each written after its right operand.
        {"1 = 2 or 3 < 4 and 5 != 6", "num:1 num:2 = num:3 num:4 < num:5 num:6 != and or"},
        {"1 + 2 * 3 - 4", "num:1 num:2 num:3 * + num:4 -"},
        {"8 div 4 mod 3", "num:8 num:4 div num:3 mod"},
        {"1 <= 2 >= 3 > 4", "num:1 num:2 <= num:3 >= num:4 >"},
        {"a ~ 'x' and b !~ 'y'",
         "axis:child name:a lit:x ~ axis:child name:b lit:y !~ and"},
        {"a | b | c", "axis:child name:a axis:child name:b | axis:child name:c |"},
        // Signs: pairs cancel out.
        {"-1", "num:1 neg"},
        {"--1", "num:1"},
        {"---1", "num:1 neg"},
        {"1 - -1", "num:1 num:1 neg -"},
        {"a - b", "axis:child name:a axis:child name:b -"},
        {"a-b", "axis:child name:a-b"},
        // and, or, mod, div are names after "@", "::", "(", "[", "," and operator symbols.
        {"a and b", "axis:child name:a axis:child name:b and"},
        {"@and | child::and", "axis:attribute name:and axis:child name:and |"},
        {"a[or]", "axis:child name:a [ axis:child name:or ]"},
        {"1 + div", "num:1 axis:child name:div +"},
        // A "*" name test is no operator, so the and after it is one.
        {"@* and 1", "axis:attribute any:* num:1 and"},
        {"2 * *", "num:2 axis:child any:* *"},
        // Steps.
        {"ancestor-or-self::x", "axis:ancestor-or-self name:x"},
        {". | ..", "axis:self type:node() axis:parent type:node() |"},
        {"./..", "axis:self type:node() / axis:parent type:node() unwind:1"},
        {"a/[1]", "axis:child name:a / axis:self type:node() [ num:1 ] unwind:1"},
        {"text() | comment ( )", "axis:child type:text() axis:child type:comment() |"},
        {"processing-instruction('t')", "axis:child lit:t type:processing-instruction()"},
        {"p:*", "axis:child prefix:p"},
        {"@p:* and 1", "axis:attribute prefix:p num:1 and"},
        {"child:x", "axis:child name:child:x"},
        {"a[1][@c]", "axis:child name:a [ num:1 ] [ axis:attribute name:c ]"},
        // Absolute paths and "//".
        {"/", "root unwind:1"},
        {"/a", "root axis:child name:a unwind:1"},
        {"//", "root axis:descendant-or-self type:node() unwind:1"},
        {"a//b",
         "axis:child name:a / axis:descendant-or-self type:node() / axis:child name:b unwind:2"},
        {"a//", "axis:child name:a / axis:descendant-or-self type:node() unwind:1"},
        {"a/b/c", "axis:child name:a / axis:child name:b / axis:child name:c unwind:2"},
        // Filter expressions and the paths after them.
        {"$x", "var:x"},
        {"$x/c", "var:x / axis:child name:c unwind:1"},
        {"$x//", "var:x / axis:descendant-or-self type:node() unwind:1"},
        {"$v.1-b", "var:v.1-b"},
        {"(a | b)[2]", "axis:child name:a axis:child name:b | [ num:2 ]"},
        {"(//a)[1]",
         "root axis:descendant-or-self type:node() / axis:child name:a unwind:2 [ num:1 ]"},
        // Literals, numbers and function calls; empty arguments are skipped.
        {"\"it's\"", "lit:it's"},
        {".5 + 1.2.3", "num:.5 num:1.2.3 +"},
        {"f()", "( fn:f"},
        {"count (a, , 'x',)", "( axis:child name:a lit:x fn:count"},
        {"true() or not(false())", "( fn:true ( ( fn:false fn:not or"},
        // Entity references are decoded everywhere.
        {"1 &lt;= 2", "num:1 num:2 <="},
        {"'a&gt;b'", "lit:a>b"},
        {"&#65;", "axis:child name:A"},
        // A token that ends an expression is dropped; the tokens after it form the next one.
        {"a b", "axis:child name:a"},
        {"a)", "axis:child name:a"},
        {"a b c", "axis:child name:a axis:child name:c"},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        uint32_t error = 1;
        EXPECT_EQ(readable(parsed(c.expression, &error)), c.expect) << c.expression;
        EXPECT_EQ(error, 0u) << c.expression;
    }
}

// Every syntax error, with the fields written before it. 2854 (no "(" after a function name or
// node type) and 2864 (no ":*" after a prefix) cannot be reached: the tokenizer makes those
// tokens only when the "(" or the ":*" follows. 2865 and 2866 are evaluation errors.
TEST(XPathParse, SyntaxErrors) {
    const struct {
        const char* expression;
        uint32_t error;
        const char* expect;
    } cases[] = {
        {"&foo;", XPE_BADENTITY, "ERR=2850>"},
        {"a = &#0;", XPE_BADENTITY, "axis:child name:a ERR=2850>"},
        {"&#;", XPE_BADENTITY, "ERR=2850>"},
        {"&#x41;", XPE_BADENTITY, "ERR=2850>"},
        {"a & b", XPE_OPENENTITY, "ERR=2851>"},
        {"'x&lt'", XPE_OPENENTITY, "ERR=2851>"},
        {"child: :x", XPE_NOAXISSEP, "axis:child ERR=2852>"},
        {"div", XPE_NONODETEST, "axis:child ERR=2853>"},
        {"child::", XPE_NONODETEST, "axis:child ERR=2853>"},
        {"@", XPE_NONODETEST, "axis:attribute ERR=2853>"},
        {"a/+", XPE_NONODETEST, "axis:child name:a / axis:child ERR=2853>"},
        {"a/f(1)", XPE_NONODETEST, "axis:child name:a / axis:child ERR=2853>"},
        {"(1", XPE_NORPAREN, "num:1 ERR=2855>"},
        {"count(1 2)", XPE_NORPAREN, "( num:1 ERR=2855>"},
        {"text(", XPE_NORPAREN, "axis:child ERR=2855>"},
        {"processing-instruction('x'", XPE_NORPAREN, "axis:child lit:x ERR=2855>"},
        {"text('x')", XPE_NODETYPEARG, "axis:child ERR=2856>"},
        {"comment(1)", XPE_NODETYPEARG, "axis:child ERR=2856>"},
        {"a[1", XPE_NORBOX, "axis:child name:a [ num:1 ERR=2857>"},
        {"a[1)", XPE_NORBOX, "axis:child name:a [ num:1 ERR=2857>"},
        {"$", XPE_NOVARNAME, "ERR=2858>"},
        {"1 + $ x", XPE_NOVARNAME, "num:1 ERR=2858>"},
        {"processing-instruction(1)", XPE_PIARG, "axis:child ERR=2859>"},
        {"a/", XPE_OPENEND, "axis:child name:a / ERR=2860>"},
        {"a/ ", XPE_OPENEND, "axis:child name:a / ERR=2860>"},
        {"$x/", XPE_OPENEND, "var:x / ERR=2860>"},
        {"'abc", XPE_OPENEND, "ERR=2860>"},
        {"!a", XPE_BANG, "ERR=2861>"},
        {"1 ! 2", XPE_BANG, "num:1 ERR=2861>"},
        {"#", XPE_BADCHAR, "ERR=2862>"},
        {"a % b", XPE_BADCHAR, "axis:child name:a ERR=2862>"},
        {"&amp;", XPE_BADCHAR, "ERR=2862>"},
        {"a:b:c", XPE_COLONS, "ERR=2863>"},
    };
    for (const auto& c : cases) {
        uint32_t error = 0;
        EXPECT_EQ(readable(parsed(c.expression, &error)), c.expect) << c.expression;
        EXPECT_EQ(error, c.error) << c.expression;
    }
}

TEST(XPathParse, ErrorNumberFollowsTheLastParse) {
    CXPath xpath;
    EXPECT_EQ(xpath.Ima(), iXPath);
    EXPECT_EQ(xpath.IAm(), "#type");
    EXPECT_TRUE(xpath.Isa(iAtom));
    EXPECT_EQ(xpath.Error(), 0u);
    xpath.Parse("a[");
    EXPECT_EQ(xpath.Error(), XPE_NORBOX);
    // An empty expression gives an empty code and leaves the number alone.
    EXPECT_EQ(xpath.Parse(""), "");
    EXPECT_EQ(xpath.Parse(nullptr), "");
    EXPECT_EQ(xpath.Error(), XPE_NORBOX);
    EXPECT_EQ(readable(xpath.Parse("a")), "axis:child name:a");
    EXPECT_EQ(xpath.Error(), 0u);
    EXPECT_EQ(readable(xpath.Parse("1 div 2")), "num:1 num:2 div");
}

TEST(XPathParse, HighBytesAreLetters) {
    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        {"\xC3\xB1" "ame/\xC3\xBC" "ber",
         "axis:child name:\xC3\xB1" "ame / axis:child name:\xC3\xBC" "ber unwind:1"},
        // A no-break space (C2 A0) is a letter, not a blank.
        {"a\xC2\xA0" "b", "axis:child name:a\xC2\xA0" "b"},
        {"\xA5x", "axis:child name:\xA5x"},
        {"$\xC3\xBC", "var:\xC3\xBC"},
        {"@\xE2\x82\xAC", "axis:attribute name:\xE2\x82\xAC"},
        {"'\xC3\xA5'", "lit:\xC3\xA5"},
    };
    for (const auto& c : cases) {
        uint32_t error = 1;
        EXPECT_EQ(readable(parsed(c.expression, &error)), c.expect) << c.expression;
        EXPECT_EQ(error, 0u) << c.expression;
    }
}

// A space in a literal travels as 0xA5 but UTF-8 letters whose bytes include 0xA5 (å is C3 A5,
// ¥ is C2 A5) come back unchanged; other blanks stay as they are.
TEST(XPathParse, LiteralsReadBackExactly) {
    const char* literals[] = {
        "x y",
        "\xC3\xA5 b",                      // å b
        "a\xC3\xA5",                       // aå
        "\xC2\xA5 \xC3\xA5\xC3\xA5  z ",   // ¥ åå  z
        "\xE2\x82\xAC \xF0\x9D\x84\x9E x", // € 𝄞 x
        "\xE1\xA5\xA5 \xE1\xA5\xA5",       // a three-byte letter of two A5 continuations
        "tab\there",
        "  ",
    };
    for (const char* literal : literals) {
        const std::string expression = std::string("'") + literal + "'";
        const std::vector<std::string> fields = split(parsed(expression.c_str()));
        ASSERT_EQ(fields.size(), 1u) << literal;
        ASSERT_EQ(static_cast<uint8_t>(fields[0][0]), XP_QUOTEDSTRING) << literal;
        EXPECT_EQ(XPathUnmarkBlanks(fields[0].substr(1)), literal);
    }
}

// The evaluator reads the code as a record delimited by its leading blank, quotes switched off.
TEST(XPathParse, CodeReadsAsARecord) {
    const char* expression = "concat(\"it's\", 'say \"a b\"', $v)[. = '`x`']";
    const std::string text = parsed(expression);
    CRecord record(text.c_str());
    record.SetQuotes(false);
    const std::vector<std::string> fields = split(text);
    ASSERT_EQ(record.Number(), int16_t(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(record.GetField(int16_t(i + 1)), fields[i]);
    }
    EXPECT_EQ(readable(text),
              "( lit:it's lit:say\xA5\"a\xA5" "b\" var:v fn:concat [ axis:self type:node() "
              "lit:`x` = ]");
}

// Nothing outside input sends can end the process: long or deep expressions fail with
// XPE_TOOLONG, and a code that succeeds always fits the evaluator's limits.
TEST(XPathParse, LimitsFailCleanly) {
    const struct {
        std::string expression;
        bool fits;
    } cases[] = {
        {std::string(1023, 'a'), false},                           // a field of 1023 bytes
        {std::string(1024, ' ') + "a", false},                     // a text of 1024 bytes
        {std::string(5000, '('), false},                           // deep nesting
        // The whole expression and the ones nested inside it.
        {std::string(XP_MAXNESTING - 1, '(') + "1" + std::string(XP_MAXNESTING - 1, ')'), true},
        {std::string(XP_MAXNESTING, '(') + "1" + std::string(XP_MAXNESTING, ')'), false},
        {std::string(XP_MAXNESTING, '['), false},
        {"'" + std::string(510, 'x') + "'", true},                 // a field of 511 bytes
        {"'" + std::string(511, 'x') + "'", false},
    };
    for (const auto& c : cases) {
        uint32_t error = 0;
        const std::string text = parsed(c.expression.c_str(), &error);
        EXPECT_LT(text.size(), size_t(sizeString));
        if (c.fits) {
            EXPECT_EQ(error, 0u) << c.expression.substr(0, 40);
        } else {
            EXPECT_EQ(error, XPE_TOOLONG) << c.expression.substr(0, 40);
            EXPECT_EQ(readable(text).substr(readable(text).rfind(' ') + 1), "ERR=2867>");
        }
    }
    // Codes that grow with the expression: short steps write long fields, terms many fields.
    // Every code stays inside the limits, and the growth ends in the error, not a crash.
    const std::pair<const char*, const char*> growths[] = {
        {"./", "a"}, {"1+", "1"}, {"a|", "a"}, {"-(1)*", "1"}};
    for (const auto& [unit, base] : growths) {
        std::string expression = base;
        bool failed = false;
        while (!failed && expression.size() < sizeString) {
            expression = unit + expression;
            uint32_t error = 0;
            const std::string text = parsed(expression.c_str(), &error);
            ASSERT_LT(text.size(), size_t(sizeString)) << unit;
            ASSERT_LE(split(text).size(), size_t(maxNrFields)) << unit;
            failed = error != 0;
            if (failed) {
                EXPECT_EQ(error, XPE_TOOLONG) << expression;
            }
        }
        EXPECT_TRUE(failed) << unit;
    }
}

}  // namespace
// clang-format on
