#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/dom/document.h"
#include "base/dom/xpath.h"

namespace {

struct FuncCase {
    const char* expression;
    std::string expected;
};

// The document of every table, as markup:
//   <root><a>x</a><a>y</a><n>3</n><n>7</n><h>1.5</h><h>1.5</h><e/><p k="v" pat="a.c">abc</p>
//   <t>  (a  b)  </t><w>12345</w><m>A<i>b</i><!--c-->D</m></root>
// (no blanks between the tags). //none selects nothing.
class XPathValues : public ::testing::Test {
protected:
    void SetUp() override {
        root = doc->CreateElement("root");
        doc->AppendChild(root.Ptr());
        const std::pair<const char*, const char*> leaves[] = {
            {"a", "x"},   {"a", "y"}, {"n", "3"},   {"n", "7"},          {"h", "1.5"},
            {"h", "1.5"}, {"e", ""},  {"p", "abc"}, {"t", "  (a  b)  "}, {"w", "12345"},
        };
        for (const auto& [name, data] : leaves) {
            TPtr<CElement> element = add(root.Ptr(), name);
            if (*data) text(element.Ptr(), data);
            if (std::string_view(name) == "p") {
                element->SetAttribute("k", "v");
                element->SetAttribute("pat", "a.c");
            }
        }
        TPtr<CElement> m = add(root.Ptr(), "m");
        text(m.Ptr(), "A");
        text(add(m.Ptr(), "i").Ptr(), "b");
        m->AppendChild(doc->CreateComment("c").Ptr());
        text(m.Ptr(), "D");
    }

    TPtr<CElement> add(CNode* parent, const char* name) {
        TPtr<CElement> element = doc->CreateElement(name);
        parent->AppendChild(element.Ptr());
        return element;
    }

    void text(CNode* parent, const char* data) {
        parent->AppendChild(doc->CreateTextNode(data).Ptr());
    }

    // The value of the expression from the document as one text: its type and value, a node
    // set as the names of its nodes, a failure as its error number.
    std::string evaluate(const char* expression) {
        TPtr<CXPathItem> item = xpath->Evaluate(doc.Ptr(), expression);
        if (!item) return "error " + std::to_string(xpath->Error());
        switch (item->Type()) {
            case XP_BOOLEAN: return B(item->Boolean());
            case XP_NUMBER: return N(item->Number());
            case XP_STRING: return S(item->StringPtr());
            case XP_NODESET: {
                std::string names;
                for (uint32_t i = 0; i < item->NodeCount(); ++i) {
                    names += (i ? " " : "") + item->NodeAt(i)->NodeName();
                }
                return Nodes(names.c_str());
            }
            default: return "type " + std::to_string(item->Type());
        }
    }

    void expectAll(std::span<const FuncCase> cases) {
        for (const FuncCase& c : cases)
            EXPECT_EQ(evaluate(c.expression), c.expected) << c.expression;
    }

public:
    static std::string B(bool value) { return value ? "true" : "false"; }
    // Exact, with the sign of a zero.
    static std::string N(double value) {
        char text[40];
        std::snprintf(text, sizeof text, "number %.17g", value);
        return text;
    }
    static std::string S(const char* value) { return std::string("'") + value + "'"; }
    static std::string Nodes(const char* names) { return std::string("nodes ") + names; }
    static std::string Err(uint32_t error) { return "error " + std::to_string(error); }

protected:
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> root;
    TPtr<CXPath> xpath = new CXPath;
};

const auto B = XPathValues::B;
const auto N = XPathValues::N;
const auto S = XPathValues::S;
const auto Nodes = XPathValues::Nodes;
const auto Err = XPathValues::Err;

// ---- comparisons ----

// Each row: left and right operand, then the results of = != < <= > >= between them (T true,
// F false). The column libxml2 holds the answers of libxml2 2.9.14 (xmllint --xpath) over the
// same document, computed once. The column own, where given, holds the engine's own reading
// instead: texts order by their bytes where XPath 1.0 compares their numbers, a text that does
// not begin with a number is 0 where XPath 1.0 has NaN, and an order with a boolean on one side
// compares booleans where XPath 1.0 compares numbers.
struct Comparison {
    const char* left;
    const char* right;
    const char* libxml2;
    const char* own;
};

const Comparison kComparisons[] = {
    // node set, node set
    {"//n", "//w", "FTTTFF", "FTFFTT"},    // '3' and '7' sort after '12345'
    {"//a", "//a", "TTFFFF", "TTTTTT"},    // x < y as texts
    {"//none", "//a", "FFFFFF", nullptr},  // an empty set holds nothing
    {"//none", "//none", "FFFFFF", nullptr},
    {"//e", "//e", "TFFFFF", "TFFTFT"},  // two empty values are equal
    // node set and string, both ways
    {"//a", "'x'", "TTFFFF", "TTFTTT"},
    {"'x'", "//a", "TTFFFF", "TTTTFT"},
    {"'10'", "//n", "FTFFTT", "FTTTFF"},
    {"//e", "''", "TFFFFF", "TFFTFT"},
    // node set and number, both ways
    {"//n", "5", "FTTTTT", nullptr},  // 3 and 7: both < 5 and > 5
    {"3", "//n", "TTTTFT", nullptr},
    {"//h", "1.5", "TFFTFT", nullptr},
    {"//a", "0", "FTFFFF", "TFFTFT"},  // x and y are 0
    {"//none", "5", "FFFFFF", nullptr},
    // node set and boolean, both ways: the set's boolean
    {"//n", "true()", "TFFTFT", nullptr},
    {"false()", "//none", "TFFTFT", nullptr},
    {"//none", "true()", "FTTTFF", nullptr},
    // string and string
    {"'10'", "'9'", "FTFFTT", "FTTTFF"},
    {"'abc'", "'ABC'", "FTFFFF", "FTFFTT"},
    {"''", "'a'", "FTFFFF", "FTTTFF"},
    {"'b'", "'b'", "TFFFFF", "TFFTFT"},
    // string and number, both ways
    {"'10'", "9", "FTFFTT", nullptr},
    {"'abc'", "0", "FTFFFF", "TFFTFT"},
    {"5", "'5.0'", "TFFTFT", nullptr},
    {"'12abc'", "12", "FTFFFF", "TFFTFT"},  // the longest leading number
    // string and boolean, both ways
    {"'abc'", "true()", "TFFFFF", "TFFTFT"},
    {"'0'", "false()", "FTFTFT", "FTFFTT"},  // a non-empty text is true
    {"false()", "''", "TFFFFF", "TFFTFT"},
    // number and boolean, both ways
    {"5", "true()", "TFFFTT", "TFFTFT"},
    {"true()", "0.5", "TFFFTT", "TFFTFT"},
    {"false()", "0", "TFFTFT", nullptr},
    {"2", "true()", "TFFFTT", "TFFTFT"},
    // number and number, boolean and boolean
    {"10", "9", "FTFFTT", nullptr},
    {"2", "2", "TFFTFT", nullptr},
    {"true()", "false()", "FTFFTT", nullptr},
};

TEST_F(XPathValues, ComparisonsOfEveryPairOfTypes) {
    const char* ops[] = {"=", "!=", "<", "<=", ">", ">="};
    for (const Comparison& c : kComparisons) {
        const char* expected = c.own ? c.own : c.libxml2;
        for (size_t i = 0; i < std::size(ops); ++i) {
            const std::string expression = std::string(c.left) + " " + ops[i] + " " + c.right;
            EXPECT_EQ(evaluate(expression.c_str()), B(expected[i] == 'T')) << expression;
        }
    }
}

// ---- the match operators: the pattern on the left, the text on the right ----

const FuncCase kMatching[] = {
    {"'a.c' ~ 'xabcx'", B(true)},
    {"'xabcx' ~ 'a.c'", B(false)},
    {"'/^a/' ~ 'abc'", B(true)},  // enclosing slashes are dropped
    {"'/^a/' ~ 'cab'", B(false)},
    {"5 ~ 'a5b'", B(true)},
    {"1500000 ~ '1.5E+06'", B(false)},  // the %G text: E+ repeats the E
    {"1500000 ~ '=1.5EE06'", B(true)},
    {"true() ~ 'untrue'", B(true)},
    {"false() ~ 'true'", B(false)},
    {"'abc' !~ 'xabcx'", B(false)},
    {"'b' !~ 'xyz'", B(true)},
    {"'(a' ~ 'a'", B(false)},  // no pattern: no match
    {"'(a' !~ 'a'", B(true)},
    {"'' ~ 'x'", B(true)},
    {"//p/@pat ~ 'xabcx'", B(true)},
    {"//p/@pat !~ 'xabcx'", B(false)},
    {"//n ~ '73'", B(true)},
    {"//n !~ '73'", B(false)},
    {"//n !~ '5'", B(true)},
    {"//none ~ 'x'", B(false)},
    {"//none !~ 'x'", B(true)},
    {"//a ~ ''", B(false)},  // an empty text: neither
    {"//a !~ ''", B(false)},
    {"//e ~ 'x'", B(false)},  // an empty value is no pattern
    {"//e !~ 'x'", B(true)},
    {"'x' ~ 5", Err(XPE_TYPES)},
    {"'x' !~ true()", Err(XPE_TYPES)},
    {"'x' ~ //a", Err(XPE_TYPES)},
    {"//*[. ~ 'abcabc']", Nodes("p i")},
};

TEST_F(XPathValues, MatchOperators) { expectAll(kMatching); }

// ---- functions ----

// Answers of libxml2 2.9.14 (xmllint --xpath) over the same document, computed once.
const FuncCase kStandardFunctions[] = {
    {"boolean(//a)", B(true)},
    {"boolean(//none)", B(false)},
    {"boolean(//e)", B(true)},
    {"boolean('')", B(false)},
    {"boolean('0')", B(true)},
    {"boolean(-0)", B(false)},
    {"not(//none)", B(true)},
    {"not('x')", B(false)},
    {"true()", B(true)},
    {"false()", B(false)},
    {"number(' 12 ')", N(12)},
    {"number(//h)", N(1.5)},
    {"number(true())", N(1)},
    {"//*[number() = 12345]", Nodes("w")},
    {"sum(//h)", N(3)},
    {"sum(//n)", N(10)},
    {"sum(//none)", N(0)},
    {"floor(1.5)", N(1)},
    {"floor(-1.5)", N(-2)},
    {"ceiling(1.2)", N(2)},
    {"ceiling(-1.5)", N(-1)},
    {"round(2.5)", N(3)},
    {"round(-2.5)", N(-2)},
    {"round(-0.4)", N(-0.0)},
    {"round(0)", N(0)},
    {"round(1.4999)", N(1)},
    {"string(0.5)", S("0.5")},
    {"string(0.0001)", S("0.0001")},
    {"string(100000)", S("100000")},
    {"string(-0)", S("0")},
    {"string(true())", S("true")},
    {"string(//n)", S("3")},
    {"string(//none)", S("")},
    {"string(//m)", S("AbD")},
    {"string(//p/@pat)", S("a.c")},
    {"//*[string() = 'abc']", Nodes("p")},
    {"concat('a', 1, true())", S("a1true")},
    {"concat(1.5, false())", S("1.5false")},
    {"concat(//a, //n, 'z')", S("x3z")},
    {"concat('', '')", S("")},
    {"starts-with('abc', 'ab')", B(true)},
    {"starts-with('abc', '')", B(true)},
    {"starts-with('abc', 'AB')", B(false)},
    {"starts-with('abc', 'bc')", B(false)},
    {"contains('abc', 'bc')", B(true)},
    {"contains('abc', '')", B(true)},
    {"contains('abc', 'B')", B(false)},
    {"substring-before('a=b=c', '=')", S("a")},
    {"substring-before('abc', 'z')", S("")},
    {"substring-before('abc', '')", S("")},
    {"substring-after('a=b=c', '=')", S("b=c")},
    {"substring-after('abc', 'c')", S("")},
    {"substring-after('abc', '')", S("abc")},
    {"substring-after('abc', 'z')", S("")},
    {"substring('12345', 1.5, 2.6)", S("234")},
    {"substring('12345', 0, 3)", S("12")},
    {"substring('12345', -1)", S("12345")},
    {"substring('12345', 2)", S("2345")},
    {"substring('12345', 2, 10000000000)", S("2345")},
    {"substring('12345', 3, -1)", S("")},
    {"substring(//w, 4)", S("45")},
    {"string-length('abc')", N(3)},
    {"string-length('')", N(0)},
    {"string-length(//t)", N(10)},
    {"//*[string-length() = 3]", Nodes("h h p m")},
    {"//*[string-length() = 0]", Nodes("e")},
    {"normalize-space('  a   b  ')", S("a b")},
    {"normalize-space('')", S("")},
    {"translate('bar', 'abc', 'AB')", S("BAr")},
    {"translate('bar', 'r', '')", S("ba")},
    {"translate('aaa', 'aa', 'xy')", S("xxx")},
    {"translate(//p, 'c', 'C')", S("abC")},
    {"translate('', 'a', 'b')", S("")},
    {"//a[position() = last()]", Nodes("a")},
    {"string(//a[position() = last()])", S("y")},
    {"string((//a)[last()])", S("y")},
    {"count(//*[position() = 2])", N(1)},
    {"count(//a)", N(2)},
    {"count(//none)", N(0)},
    {"count(//p/@*)", N(2)},
    {"local-name(//p/@k)", S("k")},
    {"name(//p/@pat)", S("pat")},
    {"name(//none)", S("")},
    {"local-name(//none)", S("")},
    {"//*[name() = 'w']", Nodes("w")},
    {"//*[local-name() = 'e']", Nodes("e")},
};

// The engine's own reading; libxml2's answer after each.
const FuncCase kOwnFunctions[] = {
    {"number('12abc')", N(12)},                      // NaN
    {"number(//none)", N(0)},                        // NaN
    {"sum(//a)", N(0)},                              // NaN
    {"sum(//p/@*)", N(0)},                           // NaN
    {"round('abc')", N(0)},                          // NaN
    {"string(1500000)", S("1.5E+06")},               // 1500000
    {"string(1 div 3)", S("0.333333")},              // 0.333333333333333
    {"substring('12345', 'abc')", S("12345")},       // ''
    {"normalize-space(//t)", S("a b")},              // (a b)
    {"//*[normalize-space() = 'a b']", Nodes("t")},  // empty
    {"last()", N(1)},                                // no context size
    {"position()", N(1)},                            // no context position
    {"namespace-uri()", Err(XPE_NOTNODESET)},        // ''
    {"namespace-uri(//a)", Err(XPE_UNSUPPORTED)},    // ''
    {"id('x')", Err(XPE_UNSUPPORTED)},               // empty
    // The extensions, which libxml2 does not know.
    {"lower-case('AbC')", S("abc")},
    {"upper-case('aBc')", S("ABC")},
    {"lower-case(//m)", S("abd")},
    {"//*[upper-case() = 'ABD']", Nodes("m")},
    {"//*[lower-case() = 'abd']", Nodes("m")},
    {"upper-case('\xC3\xA9t\xC3\xA9')", S("\xC3\xA9T\xC3\xA9")},  // bytes, not letters
    {"match('abc', '/^a.c$/')", B(true)},
    {"match('xabcx', 'a.c')", B(true)},
    {"match('a.c', 'xabcx')", B(false)},
    {"match('abc', 'A')", B(false)},
    {"match('abc', '(a')", B(false)},
    {"match(//p, //p/@pat)", B(true)},
};

// Argument counts and types outside a function's range, and names it does not know.
const FuncCase kFunctionErrors[] = {
    {"concat('a')", Err(XPE_OPERANDS)},
    {"boolean()", Err(XPE_OPERANDS)},
    {"boolean(1, 2)", Err(XPE_OPERANDS)},
    {"not()", Err(XPE_OPERANDS)},
    {"true(1)", Err(XPE_OPERANDS)},
    {"false(1)", Err(XPE_OPERANDS)},
    {"number(1, 2)", Err(XPE_OPERANDS)},
    {"sum()", Err(XPE_OPERANDS)},
    {"floor()", Err(XPE_OPERANDS)},
    {"ceiling(1, 2)", Err(XPE_OPERANDS)},
    {"round()", Err(XPE_OPERANDS)},
    {"string(1, 2)", Err(XPE_OPERANDS)},
    {"starts-with('a')", Err(XPE_OPERANDS)},
    {"contains('a', 'b', 'c')", Err(XPE_OPERANDS)},
    {"substring-before('a')", Err(XPE_OPERANDS)},
    {"substring-after('a')", Err(XPE_OPERANDS)},
    {"substring('a')", Err(XPE_OPERANDS)},
    {"substring('a', 1, 2, 3)", Err(XPE_OPERANDS)},
    {"string-length('a', 'b')", Err(XPE_OPERANDS)},
    {"normalize-space('a', 'b')", Err(XPE_OPERANDS)},
    {"lower-case('a', 'b')", Err(XPE_OPERANDS)},
    {"upper-case('a', 'b')", Err(XPE_OPERANDS)},
    {"translate('a', 'b')", Err(XPE_OPERANDS)},
    {"match('a')", Err(XPE_OPERANDS)},
    {"last(1)", Err(XPE_OPERANDS)},
    {"position(1)", Err(XPE_OPERANDS)},
    {"count()", Err(XPE_OPERANDS)},
    {"local-name(//a, //a)", Err(XPE_OPERANDS)},
    {"name(//a, //a)", Err(XPE_OPERANDS)},
    {"sum('1')", Err(XPE_NOTNODESET)},
    {"count(1)", Err(XPE_NOTNODESET)},
    {"local-name('a')", Err(XPE_NOTNODESET)},
    {"name(true())", Err(XPE_NOTNODESET)},
    {"namespace-uri('x')", Err(XPE_NOTNODESET)},
    {"foo()", Err(XPE_BADFUNCTION)},
    {"Count(//a)", Err(XPE_BADFUNCTION)},
    {"//a[foo()]", Err(XPE_BADFUNCTION)},
    {"//none[foo()]", Nodes("")},  // no candidate, no call
};

TEST_F(XPathValues, FunctionsAgreeWithLibxml2) { expectAll(kStandardFunctions); }

TEST_F(XPathValues, FunctionsOwnReading) { expectAll(kOwnFunctions); }

TEST_F(XPathValues, FunctionErrors) { expectAll(kFunctionErrors); }

// ---- outside input of any size ----

class XPathLongTexts : public XPathValues {
protected:
    void SetUp() override {
        XPathValues::SetUp();
        for (int i = 0; i < 100000; ++i) pairs += "ab";
        text(add(root.Ptr(), "long").Ptr(), pairs.c_str());
        text(add(root.Ptr(), "hostile").Ptr(), (std::string(30, 'a') + "!").c_str());
    }

    std::string pairs;
};

// Texts far past the system's 1024-byte buffers come back whole, and an occurrence past the
// first 32768 bytes is found.
TEST_F(XPathLongTexts, FunctionsKeepLongTextsWhole) {
    const FuncCase cases[] = {
        {"string-length(//long)", N(200000)},
        {"string-length(substring-after(//long, 'b'))", N(199998)},
        {"string-length(substring-before(concat(//long, '!'), '!'))", N(200000)},
        {"string-length(substring(//long, 2))", N(199999)},
        {"string-length(concat(//long, //long))", N(400000)},
        {"contains(concat(//long, 'z'), 'bz')", B(true)},
        {"starts-with(concat(//long, 'z'), 'abab')", B(true)},
        {"substring-after(concat(//long, 'tail'), 'bt')", S("ail")},
        {"string-length(normalize-space(//long))", N(200000)},
        {"string-length(translate(//long, 'a', ''))", N(100000)},
        {"substring(upper-case(//long), 199999)", S("AB")},
        {"substring(lower-case(upper-case(//long)), 3, 2)", S("ab")},
        {"concat(//long, 'x') = concat(//long, 'x')", B(true)},
        {"concat(//long, 'x') < concat(//long, 'y')", B(true)},
    };
    expectAll(cases);
}

// A pattern that backtracks without end, or a text that nests the match too deep, fails with
// its own number at once instead of running for hours or overflowing the stack; a deep but
// modest match still succeeds.
TEST_F(XPathLongTexts, RunawayMatchesFail) {
    const auto start = std::chrono::steady_clock::now();
    const FuncCase cases[] = {
        {"match(//hostile, '^(a+)+$')", Err(XPE_MATCHLIMIT)},
        {"'^(a|aa)+$' ~ string(//hostile)", Err(XPE_MATCHLIMIT)},
        {"'^(a|aa)+$' !~ string(//hostile)", Err(XPE_MATCHLIMIT)},
        {"match(//long, '^(ab)*$')", Err(XPE_MATCHLIMIT)},
        {"'(?:a|b)+$' !~ string(//long)", Err(XPE_MATCHLIMIT)},
        {"match(substring(//long, 1, 800), '^(ab)*$')", B(true)},
        {"match(//long, 'b(ab)*$')", Err(XPE_MATCHLIMIT)},
        {"match(//long, '^a.*b$')", B(true)},
        {"match(//long, 'bb')", B(false)},
    };
    expectAll(cases);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
