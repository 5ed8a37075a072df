// Topic paths parsed: the postfix text of each path or its syntax error, the fields the
// evaluator runs, long and deeply nested paths, and a fuzz loop over the grammar's tokens.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "window/wendra.h"

namespace {

// The postfix text in the notation code:text, fields apart by one blank; the byte that marks a
// blank inside a literal or a find term shows there as <166>. Splitting at blanks is sound because
// every blank inside a field is marked.
std::string tpNotation(const std::string& postfix) {
    std::string out;
    for (size_t i = 0; i < postfix.size();) {
        EXPECT_EQ(postfix[i], ' ') << "a field starts with a blank";
        const auto code = static_cast<unsigned char>(postfix[i + 1]);
        size_t end = postfix.find(' ', i + 1);
        if (end == std::string::npos) end = postfix.size();
        if (!out.empty()) out += ' ';
        out += std::to_string(code);
        if (i + 2 < end) out += ':';
        const bool marked = code == TP_QUOTEDSTRING || code == TP_FIND;
        for (size_t k = i + 2; k < end; ++k) {
            const bool mark = marked && postfix[k] == TP_BLANKMARK;
            out += mark ? std::string("<166>") : std::string(1, postfix[k]);
        }
        i = end;
    }
    return out;
}

// The parsed fields as code:text, texts as the fields hold them.
std::vector<std::string> tpFields(const CTPath& path) {
    std::vector<std::string> out;
    for (const TPathField& field : path.Fields()) {
        out.push_back(std::to_string(field.code) + (field.text.empty() ? "" : ":" + field.text));
    }
    return out;
}

TEST(TPathParse, PostfixTexts) {
    struct Case {
        const char* path;
        const char* postfix;
        uint32_t error;
    };
    const Case cases[] = {
        // Steps and paths.
        {"a", "132:child 161:a", 0},
        {"/", "164 169:1", 0},
        {".", "132:self 152:node()", 0},
        {"..", "132:parent 152:node()", 0},
        {"@title", "132:attribute 161:title", 0},
        {"ancestor::*", "132:ancestor 128:*", 0},
        {"child::a", "132:child 161:a", 0},
        {"/a", "164 132:child 161:a 169:1", 0},
        {"a/b[2]", "132:child 161:a 159 132:child 161:b 145 2:2 163 169:1", 0},
        {"//c", "164 132:descendant-or-self 152:node() 159 132:child 161:c 169:2", 0},
        {"//", "164 132:descendant-or-self 152:node() 169:1", 0},
        {"a//b", "132:child 161:a 159 132:descendant-or-self 152:topic() 159 132:child 161:b 169:2",
         0},
        {"a//", "132:child 161:a 159 132:descendant-or-self 152:topic() 169:1", 0},
        {"../a", "132:parent 152:node() 159 132:child 161:a 169:1", 0},
        {"[x]", "132:self 152:node() 145 132:child 161:x 163", 0},
        {"a[1][2]", "132:child 161:a 145 2:1 163 145 2:2 163", 0},
        {"TEXT()", "132:child 152:TEXT()", 0},
        {"p:q", "132:child 161:p:q", 0},
        {"p:*", "132:child 129:p", 0},
        {"æble/bøk", "132:child 161:æble 159 132:child 161:bøk 169:1", 0},
        // Filter expressions and their paths.
        {"(a)[1]", "132:child 161:a 145 2:1 163", 0},
        {"f()/a", "148 141:f 159 132:child 161:a 169:1", 0},
        {"f()//a", "148 141:f 159 132:descendant-or-self 152:node() 159 132:child 161:a 169:2", 0},
        {"f(,)", "148 141:f", 0},
        {"f(a,,b)", "148 132:child 161:a 132:child 161:b 141:f", 0},
        // Operators.
        {"count(x) > 1", "148 132:child 161:x 141:count 2:1 144", 0},
        {"1 - -2", "2:1 2:2 167 150", 0},
        {"--2", "2:2", 0},
        {"-2", "2:2 167", 0},
        {"1 + 2 * 3", "2:1 2:2 2:3 153 160", 0},
        {"1 div 2 mod 3", "2:1 2:2 138 2:3 151", 0},
        {"a or b and c", "132:child 161:a 132:child 161:b 132:child 161:c 130 157", 0},
        {"a and b", "132:child 161:a 132:child 161:b 130", 0},
        {"a AND b", "132:child 161:a 132:child 161:b 130", 0},
        {"/and", "164 132:child 161:and 169:1", 0},
        {"* and b", "132:child 128:* 132:child 161:b 130", 0},
        {"p:* and b", "132:child 129:p 132:child 161:b 130", 0},
        {"x and (y)", "132:child 161:x 132:child 161:y 130", 0},
        {"a | b", "132:child 161:a 132:child 161:b 168", 0},
        {"a = 'x' != b", "132:child 161:a 162:x 140 132:child 161:b 155", 0},
        {"a ~ 'x' !~ b", "132:child 161:a 162:x 149 132:child 161:b 156", 0},
        {"a < 1 <= 2 >= 3", "132:child 161:a 2:1 147 2:2 146 2:3 143", 0},
        // Literals, numbers, variables, find terms.
        {".5", "2:.5", 0},
        {"1.2.3", "2:1.2.3", 0},
        {"\"it's\"", "162:it's", 0},
        {"'a b'", "162:a<166>b", 0},
        {"$v", "170:v", 0},
        {"Find('x y')", "142:'x<166>y'", 0},
        {"find(a (b) \")\")", "142:a<166>(b)<166>\")\"", 0},
        // Syntax errors: the fields before the error, then the error field.
        {"and", "132:child 158:ERR=2953>", 2953},
        {"child: :x", "132:child 158:ERR=2952>", 2952},
        {"a/node()", "132:child 161:a 159 132:child 158:ERR=2953>", 2953},
        {"(a", "132:child 161:a 158:ERR=2955>", 2955},
        {"f(a", "148 132:child 161:a 158:ERR=2955>", 2955},
        {"find(x", "158:ERR=2955>", 2955},
        {"find('x)", "158:ERR=2955>", 2955},
        {"text(a)", "132:child 152:text() 158:ERR=2956>", 2956},
        {"a[b", "132:child 161:a 145 132:child 161:b 158:ERR=2957>", 2957},
        {"$", "158:ERR=2958>", 2958},
        {"'abc", "158:ERR=2960>", 2960},
        {"a/", "132:child 161:a 159 158:ERR=2960>", 2960},
        {"a!b", "132:child 161:a 158:ERR=2961>", 2961},
        {"#", "158:ERR=2962>", 2962},
        {"a b", "132:child 161:a 158:ERR=2962>", 2962},
        {"a b c", "132:child 161:a 158:ERR=2962>", 2962},
        {"a)", "132:child 161:a 158:ERR=2962>", 2962},
        {"a:b:c", "158:ERR=2963>", 2963},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CTPath path{TPtr<CBook>()};
        EXPECT_EQ(tpNotation(path.Parse(c.path)), c.postfix);
        EXPECT_EQ(path.Error(), c.error);
    }
}

// The empty path writes nothing and keeps the last error; a clean parse clears it.
TEST(TPathParse, ErrorCodeAcrossParses) {
    CTPath path{TPtr<CBook>()};
    EXPECT_EQ(path.Ima(), 178);
    EXPECT_TRUE(path.Isa(iAtom));
    path.Parse("#");
    EXPECT_EQ(path.Error(), TPE_BADCHAR);
    EXPECT_EQ(path.Parse(""), "");
    EXPECT_EQ(path.Parse(nullptr), "");
    EXPECT_EQ(path.Error(), TPE_BADCHAR);
    path.Parse("a");
    EXPECT_EQ(path.Error(), 0u);
}

// The evaluator runs the fields, not the postfix text read back: a literal keeps its quotes of
// the other kind and its bytes, and the fields after it stay fields of their own.
TEST(TPathParse, FieldsKeepLiteralsAsTyped) {
    CTPath path{TPtr<CBook>()};
    path.Parse("\"it's\" = a and 'x' = b");
    EXPECT_EQ(path.Error(), 0u);
    EXPECT_EQ(tpFields(path),
              (std::vector<std::string>{"162:it's", "132:child", "161:a", "140", "162:x",
                                        "132:child", "161:b", "140", "130"}));
    // The blank mark's byte is the second byte of a UTF-8 letter; a literal keeps it, and its
    // blank stays a blank.
    path.Parse("'\xC3\xA6 x'");
    EXPECT_EQ(path.Error(), 0u);
    EXPECT_EQ(tpFields(path), std::vector<std::string>{"162:\xC3\xA6 x"});
    EXPECT_EQ(path.Parse("'\xC3\xA6 x'"), std::string(" \xA2\xC3\xA6\xA6x"));
    path.Parse("find('x y')");
    EXPECT_EQ(path.Error(), 0u);
    EXPECT_EQ(tpFields(path), std::vector<std::string>{"142:'x y'"});
}

// No fixed buffers: long paths, names and literals parse whole.
TEST(TPathParse, LongPaths) {
    std::string steps = "a";
    while (steps.size() < 5000) steps += "/a";
    const std::string name(700, 'n');
    const std::string literal(1500, 'l');
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> last;
    };
    const Case cases[] = {
        {"steps", steps, {"161:a", "169:2500"}},
        {"name", name + "[. = '" + literal + "']", {"140", "163"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTPath path{TPtr<CBook>()};
        path.Parse(c.path.c_str());
        EXPECT_EQ(path.Error(), 0u);
        const std::vector<std::string> fields = tpFields(path);
        ASSERT_GE(fields.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(fields.end() - 2, fields.end()), c.last);
    }
    CTPath path{TPtr<CBook>()};
    path.Parse((name + "[. = '" + literal + "']").c_str());
    EXPECT_EQ(path.Fields()[1].text, name);
    EXPECT_EQ(path.Fields()[5].text, literal);
}

// Nesting is bounded, so that a hostile path cannot run the parser off its stack.
TEST(TPathParse, NestingLimit) {
    struct Case {
        const char* open;
        const char* close;
    };
    const Case cases[] = {{"(", ")"}, {"[", "]"}, {"f(", ")"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        for (uint16_t depth : {TP_MAXNESTING, uint16_t(TP_MAXNESTING + 1), uint16_t(20000)}) {
            std::string text;
            for (uint16_t i = 0; i < depth; ++i) text += c.open;
            text += "1";
            for (uint16_t i = 0; i < depth; ++i) text += c.close;
            CTPath path{TPtr<CBook>()};
            path.Parse(text.c_str());
            EXPECT_EQ(path.Error(), depth <= TP_MAXNESTING ? 0u : TPE_NORPAREN) << depth;
        }
    }
}

// Paths built from the grammar's tokens, and mutations of them, never crash the parser; every
// failure is a syntax error whose field ends the postfix text.
TEST(TPathParse, Fuzz) {
    static const char* const kTokens[] = {
        "a",        "b",      "_x",  "p:q",      "p:*",    "child::",   "ancestor::", "@",
        ".",        "..",     "/",   "//",       "*",      "[",         "]",          "(",
        ")",        ",",      "|",   "+",        "-",      "=",         "!=",         "~",
        "!~",       "<",      "<=",  ">",        ">=",     "and",       "or",         "div",
        "mod",      "count(", "f(",  "text()",   "node()", "find(x y)", "find('(')",  "'lit'",
        "\"it's\"", "1",      "2.5", ".5",       "$v",     "$",         ":",          "::",
        "!",        "#",      " ",   "\xC3\xA6", "'",      "find(",
    };
    const std::set<uint32_t> syntaxCodes = {2952, 2953, 2954, 2955, 2956, 2957,
                                            2958, 2960, 2961, 2962, 2963, 2964};
    std::mt19937 random(53);
    CTPath path{TPtr<CBook>()};
    for (int32_t n = 0; n < 10000; ++n) {
        std::string text;
        const uint32_t tokens = 1 + random() % 12;
        for (uint32_t i = 0; i < tokens; ++i) text += kTokens[random() % std::size(kTokens)];
        // Mutations: a byte replaced, dropped or doubled.
        for (uint32_t m = random() % 3; m > 0 && !text.empty(); --m) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text[at] = char(1 + random() % 255); break;
                case 1: text.erase(at, 1); break;
                default: text.insert(at, 1, text[at]); break;
            }
        }
        const std::string postfix = path.Parse(text.c_str());
        if (text.empty() || path.Error() == 0) {
            for (const TPathField& field : path.Fields()) ASSERT_NE(field.code, TP_ERROR) << text;
            continue;
        }
        ASSERT_TRUE(syntaxCodes.count(path.Error())) << text << " " << path.Error();
        const std::string field = "ERR=" + std::to_string(path.Error()) + ">";
        ASSERT_EQ(postfix.substr(postfix.size() - field.size()), field) << text;
    }
}

}  // namespace
