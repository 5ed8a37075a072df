#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/regx.h"

namespace {

struct PerlCase {
    const char* pattern;
    const char* text;
    uint32_t options;
    uint32_t start;
    int32_t number;              // 0: no match
    std::vector<int32_t> pairs;  // start and end of each pair; -1 for a group not set
};

// Perl 5.36's answers for the same pattern, text and start position: the number of pairs is
// $#- + 1, the pairs are @- and @+ (pos() set to the start, the flags i, m, s, x for the options).
const PerlCase kPerlCases[] = {
    {"ab", "xaby", 0, 0, 1, {1, 3}},
    {"(\\d+)-(\\d+)", "tel 123-4567 x", 0, 0, 3, {4, 12, 4, 7, 8, 12}},
    {"(a)|(b)", "b", 0, 0, 3, {0, 1, -1, -1, 0, 1}},
    {"(a)|(b)", "a", 0, 0, 2, {0, 1, 0, 1}},
    {"\\bfoo\\b", "a food foo b", 0, 0, 1, {7, 10}},
    {"colou?r", "The COLOR red", CRegX::rxCaseless, 0, 1, {4, 9}},
    {"\\d+", "abc 42", CRegX::rxCaseless, 0, 1, {4, 6}},
    {"^b", "ab", 0, 1, 0, {}},
    {"b", "abab", 0, 2, 1, {3, 4}},
    {"(x*)", "abc", 0, 0, 2, {0, 0, 0, 0}},
    {"\xff\xfe",
     "a\xff\xfe"
     "b",
     0,
     0,
     1,
     {1, 3}},
    {"a.b",
     "za\xff"
     "b",
     0,
     0,
     1,
     {1, 4}},
    {"^b", "a\nb", CRegX::rxMultiline, 0, 1, {2, 3}},
    {"a.b", "a\nb", CRegX::rxDotAll, 0, 1, {0, 3}},
    {"a b # comment", "xab", CRegX::rxExtended, 0, 1, {1, 3}},
    {"(?i)ABC", "xabc", 0, 0, 1, {1, 4}},
    {"((a)(b))c", "zabc", 0, 0, 4, {1, 4, 1, 3, 1, 2, 2, 3}},
    {"foo(?=bar)", "foobaz foobar", 0, 0, 1, {7, 10}},
    {"<.+?>", "<a><b>", 0, 0, 1, {0, 3}},
    {"(\\w+)@(\\w+)\\.com", "mail bob@example.com now", 0, 0, 3, {5, 20, 5, 8, 9, 16}},
    {"z", "abc", 0, 0, 0, {}},
    {"^$", "", 0, 0, 1, {0, 0}},
};

TEST(RegX, AgreesWithPerl) {
    for (const PerlCase& c : kPerlCases) {
        SCOPED_TRACE(c.pattern);
        CRegX rx(c.pattern, c.options);
        ASSERT_TRUE(rx.ErrorString() == std::nullopt);
        const bool found = rx.Match(c.text, c.start, uint32_t(std::strlen(c.text)), 0);
        EXPECT_EQ(found, c.number > 0);
        EXPECT_EQ(rx.Number(), c.number > 0 ? c.number : -1);
        for (int32_t i = 0; i < c.number; ++i) {
            const int32_t first = c.pairs[2 * i];
            const int32_t end = c.pairs[2 * i + 1];
            EXPECT_EQ(rx.LeftChar(i), first) << "pair " << i;
            EXPECT_EQ(rx.NextChar(i), end) << "pair " << i;
            const std::string expected = first < 0 ? "" : std::string(c.text + first, end - first);
            EXPECT_EQ(rx.SubString(i, c.text), expected) << "pair " << i;
        }
        EXPECT_EQ(rx.SubString(c.number, c.text), std::nullopt);
        EXPECT_EQ(rx.LeftChar(uint32_t(c.number + 1)), -1);
    }
}

TEST(RegX, SlashesAroundThePatternAreDropped) {
    const struct {
        const char* pattern;
        const char* text;
        int32_t left, next;
    } cases[] = {
        {"/a.c/", "xabc", 1, 4},
        {"a/b", "xa/b", 1, 4},
        {"/", "xyz", 0, 0},
        {"/a/b/", "a/b", 0, 3},
    };
    for (const auto& c : cases) {
        CRegX rx;
        ASSERT_TRUE(rx.Match(c.pattern, c.text, 0)) << c.pattern;
        EXPECT_EQ(rx.LeftChar(0), c.left) << c.pattern;
        EXPECT_EQ(rx.NextChar(0), c.next) << c.pattern;
    }
}

TEST(RegX, IsRegExp) {
    EXPECT_TRUE(CRegX::IsRegExp("/x/"));
    EXPECT_TRUE(CRegX::IsRegExp("/"));
    EXPECT_FALSE(CRegX::IsRegExp("x/"));
    EXPECT_FALSE(CRegX::IsRegExp("/x"));
    EXPECT_FALSE(CRegX::IsRegExp(""));
    EXPECT_FALSE(CRegX::IsRegExp(nullptr));
}

TEST(RegX, FreshObjectHasNoState) {
    CRegX rx;
    EXPECT_EQ(rx.Number(), 0);
    EXPECT_EQ(rx.LeftChar(0), -1);
    EXPECT_EQ(rx.NextChar(0), -1);
    EXPECT_EQ(rx.SubString(0, "abc"), std::nullopt);
    EXPECT_EQ(rx.ErrorString(), std::nullopt);
    EXPECT_EQ(rx.ErrorOffset(), 0);
    // Nothing compiled: the library's "missing argument" answer.
    EXPECT_FALSE(rx.Match("abc", 0));
    EXPECT_EQ(rx.ErrorString(), "The string was empty");
    EXPECT_EQ(rx.ErrorOffset(), -2);
}

TEST(RegX, CompileErrorIsReportedUntilTheNextCompile) {
    CRegX rx;
    EXPECT_FALSE(rx.compile("(ab", 0));
    EXPECT_EQ(rx.Number(), 0);
    ASSERT_TRUE(rx.ErrorString().has_value());
    EXPECT_NE(rx.ErrorString()->find(")"), std::string::npos) << *rx.ErrorString();
    EXPECT_EQ(rx.ErrorOffset(), 3);
    EXPECT_FALSE(rx.Match("ab", 0));
    EXPECT_EQ(rx.Number(), 0);
    EXPECT_EQ(rx.LeftChar(0), -1);
    EXPECT_EQ(rx.SubString(0, "ab"), std::nullopt);

    EXPECT_TRUE(rx.compile("ab", 0));
    EXPECT_EQ(rx.ErrorString(), std::nullopt);
    EXPECT_EQ(rx.ErrorOffset(), 0);
    EXPECT_FALSE(rx.Match("(ab", "ab", 0));
}

TEST(RegX, MatchErrorsHaveMessages) {
    CRegX rx("ab", 0);
    EXPECT_FALSE(rx.Match("xyz", 0));
    EXPECT_EQ(rx.Number(), -1);
    EXPECT_EQ(rx.ErrorString(), "The string did not match the pattern");
    EXPECT_EQ(rx.ErrorOffset(), -1);

    EXPECT_FALSE(rx.Match("ab", 0x40000000));
    EXPECT_EQ(rx.ErrorString(), "An invalid option was detected");

    // A code outside the table still gets a text of its own.
    EXPECT_FALSE(rx.Match("ab", 5, 2, 0));
    ASSERT_LT(rx.Number(), -6);
    EXPECT_EQ(rx.ErrorString(), "Library error: match error " + std::to_string(rx.Number()));

    EXPECT_TRUE(rx.Match("ab", 0));
    EXPECT_EQ(rx.ErrorString(), std::nullopt);
    EXPECT_EQ(rx.ErrorOffset(), 0);
}

TEST(RegX, CaselessKeepsEscapesIntact) {
    CRegX digits("\\d+", CRegX::rxCaseless);
    ASSERT_TRUE(digits.Match("Route 66", 0));
    EXPECT_EQ(digits.SubString(0, "Route 66"), "66");
    CRegX word("\\bROUTE\\b", CRegX::rxCaseless);
    EXPECT_TRUE(word.Match("on route 66", 0));
}

// The subject passed again may be shorter than the one matched: nothing past its end is read.
TEST(RegX, SubstringsAreCutNoFurtherThanTheSubjectGiven) {
    CRegX rx("(a+)(b)", 0);
    ASSERT_TRUE(rx.Match("xxxxaab", 0));
    const struct {
        int32_t pair;
        const char* subject;
        const char* expected;
    } cases[] = {
        {0, "xxxxaab", "aab"}, {0, "xxxxa", "a"}, {0, "xx", ""},
        {1, "xxxxa", "a"},     {2, "xxxxaa", ""}, {2, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        const std::string subject = c.subject;  // exactly as long as its text
        EXPECT_EQ(rx.SubString(c.pair, subject.c_str()), c.expected);
    }
}

TEST(RegX, PatternLengthIsBoundedWithoutStopping) {
    const std::string fits(sizeString - 1, 'a');
    CRegX rx;
    EXPECT_TRUE(rx.compile(fits.c_str(), 0));
    EXPECT_TRUE(rx.compile(("/" + fits + "/").c_str(), 0));

    const std::string tooLong(sizeString, 'a');
    EXPECT_FALSE(rx.compile(tooLong.c_str(), 0));
    EXPECT_EQ(rx.ErrorString(), "The pattern is too long");
    EXPECT_FALSE(rx.Match(tooLong.c_str(), 0));
    EXPECT_FALSE(rx.Match(("/" + tooLong + "/").c_str(), "a", 0));
}

TEST(RegX, TextIsBytesNeverUtf8) {
    // The UTF-8 option bit is ignored, so bytes that are no UTF-8 still match.
    CRegX rx("a.c", 0x0800);
    ASSERT_TRUE(rx.ErrorString() == std::nullopt);
    EXPECT_TRUE(
        rx.Match("a\xff"
                 "c",
                 0));
    // A pattern cannot switch UTF-8 mode on by itself either.
    EXPECT_FALSE(rx.compile("(*UTF8)a", 0));
    // A UTF-8 letter is two bytes here.
    ASSERT_TRUE(rx.Match("^.", "\xc3\xa9", 0));
    EXPECT_EQ(rx.NextChar(0), 1);
}

TEST(RegX, LongSubstringIsCut) {
    const std::string text(2000, 'a');
    CRegX rx("a+", 0);
    ASSERT_TRUE(rx.Match(text.c_str(), 0));
    EXPECT_EQ(rx.NextChar(0), 2000);
    EXPECT_EQ(rx.SubString(0, text.c_str()), std::string(sizeString - 1, 'a'));
}

TEST(RegX, TooManyGroupsReportNoPairs) {
    std::string pattern;
    for (int i = 0; i < 50; ++i) pattern += "(a)";
    const std::string text(50, 'a');
    CRegX rx(pattern.c_str(), 0);
    EXPECT_FALSE(rx.Match(text.c_str(), 0));
    EXPECT_EQ(rx.Number(), 0);
    EXPECT_EQ(rx.LeftChar(0), -1);
    EXPECT_EQ(rx.SubString(0, text.c_str()), std::nullopt);
    EXPECT_EQ(rx.ErrorString(), std::nullopt);

    pattern.resize(pattern.size() - 3);
    ASSERT_TRUE(rx.Match(pattern.c_str(), text.c_str(), 0));
    EXPECT_EQ(rx.Number(), 50);
}

TEST(RegX, CompileClearsTheLastMatch) {
    CRegX rx("b", 0);
    ASSERT_TRUE(rx.Match("abc", 0));
    ASSERT_TRUE(rx.compile("c", 0));
    EXPECT_EQ(rx.Number(), 0);
    EXPECT_EQ(rx.LeftChar(0), -1);
    EXPECT_EQ(rx.SubString(0, "abc"), std::nullopt);
}

TEST(RegX, BlockMatchesAgreeWithTextMatches) {
    const char text[] = "tel 123-4567 x";
    TPtr<CBlock> block = new CBlock(text, 0);  // the text and its NUL
    CRegX byText("(\\d+)-(\\d+)", 0);
    CRegX byBlock;
    ASSERT_TRUE(byText.Match(text, 0));
    ASSERT_TRUE(byBlock.Match("(\\d+)-(\\d+)", block, 0));
    EXPECT_FALSE(block->Locked());
    ASSERT_EQ(byBlock.Number(), byText.Number());
    const char* bytes = block->Lock();
    for (int32_t i = 0; i < byText.Number(); ++i) {
        EXPECT_EQ(byBlock.LeftChar(i), byText.LeftChar(i));
        EXPECT_EQ(byBlock.SubString(i, bytes), byText.SubString(i, text));
    }
    block->Unlock();

    // From an offset, and with a length cut to the block's size.
    ASSERT_TRUE(byBlock.Match(block, 5, 1000, 0));
    EXPECT_EQ(byBlock.LeftChar(0), 5);
    EXPECT_EQ(byBlock.NextChar(0), 12);
    // The whole block includes its NUL.
    ASSERT_TRUE(byBlock.compile("x\\x00$", 0));
    EXPECT_TRUE(byBlock.Match(block, 0));
    // A block without memory, or none at all, is a missing subject.
    EXPECT_FALSE(byBlock.Match(new CBlock, 0));
    EXPECT_EQ(byBlock.ErrorOffset(), -2);
    EXPECT_FALSE(byBlock.Match(TPtr<CBlock>(), 0));
    EXPECT_EQ(byBlock.ErrorOffset(), -2);
}

// Bounds set on the object hold for every later match, across compiles: a runaway match stops
// with its own error instead of running for hours or overflowing the stack.
TEST(RegX, LimitsStopRunawayMatches) {
    const std::string hostile = std::string(28, 'a') + "!";
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "ab";
    CRegX rx;
    rx.SetLimits(100000, 500);
    EXPECT_FALSE(rx.Match("^(a+)+$", hostile.c_str(), 0));
    EXPECT_TRUE(rx.LimitReached());
    EXPECT_EQ(rx.ErrorString(), "The match took more steps than its limit");
    EXPECT_FALSE(rx.Match("^(ab)*$", deep.c_str(), 0));
    EXPECT_TRUE(rx.LimitReached());
    EXPECT_EQ(rx.ErrorString(), "The match nested deeper than its limit");
    // Within the bounds a match answers as before.
    EXPECT_TRUE(rx.Match("^(ab)*$", deep.substr(0, 400).c_str(), 0));
    EXPECT_FALSE(rx.LimitReached());
    EXPECT_FALSE(rx.Match("b$", "abc", 0));
    EXPECT_FALSE(rx.LimitReached());
    // 0 gives the bound back to the library.
    rx.SetLimits(0, 0);
    EXPECT_TRUE(rx.Match("^(ab)*$", deep.substr(0, 4000).c_str(), 0));
    // A fresh object is bounded too: a long text fails instead of overflowing the stack.
    std::string huge;
    for (int i = 0; i < 1000000; ++i) huge += "ab";
    CRegX fresh;
    EXPECT_FALSE(fresh.Match("^(ab)*$", huge.c_str(), 0));
    EXPECT_TRUE(fresh.LimitReached());
}

}  // namespace
