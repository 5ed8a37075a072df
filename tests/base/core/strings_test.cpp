/*
 * Checks the string helpers, mostly through tables of inputs and expected results: searching,
 * in-place editing, trimming, keys, numbers, XML escaping, times, identifiers and case folding.
 * RunEdits drives the in-place helpers, comparing both the text left in the buffer and the value
 * returned. Many rows pin limits, such as positions that fit 16 bits, sizes that count the
 * terminating zero, and refusals that leave the text unchanged. The byte-swap flag is state that
 * outlasts a call, so the test that turns it on also turns it off.
 */
#include "base/core/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

// The case tables are laid out by hand, one case a line.
// clang-format off

namespace {

// An in-place helper applied to a copy of the input in a roomy buffer.
struct EditCase {
    const char* name;
    std::function<int(char*)> edit;
    const char* input;
    const char* expected;
    // What edit returns. Helpers whose own result is not of interest are wrapped in a lambda that
    // returns 0, and have 0 here.
    int result;
};

void RunEdits(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambdas pass 64 as the size to helpers that ask for one, so this length and those
        // arguments must change together. Inputs and results, with their terminating zero, must
        // fit as well.
        char buffer[64] = {};
        std::strcpy(buffer, c.input);
        EXPECT_EQ(c.edit(buffer), c.result);
        EXPECT_STREQ(buffer, c.expected);
    }
}

// "é" and "ü" in UTF-8: every byte is 0x80 or above.
const char* const kUtf8 = "\xC3\xA9t\xC3\xA9 \xC3\xBC";

TEST(StringsSearch, PositionsOfTextsWordsAndCharacters) {
    struct Case {
        const char* name;
        int16_t got;
        int16_t expected;
    };
    // The calls run while the table is built; the loop compares stored results. In "xab ab" the
    // match at 1 follows a letter, so WrdPos goes on to 4. In the UTF-8 row the match at 2 follows
    // the byte 0xA9, which counts as part of the word, so the answer is 5. That literal is split
    // in two because "\xA9ab" would be read as one long hex escape.
    const Case cases[] = {
        {"StrPos found", StrPos("lo", "hello"), 3},
        {"StrPos absent", StrPos("xyz", "hello"), -1},
        {"StrPos null text", StrPos("a", nullptr), -1},
        {"StrPos case matters", StrPos("ABC", "xabcx"), -1},
        {"StrPos ignoring case", StrPos("ABC", "xabcx", true), 1},
        {"StrPos ignoring case, longer than rest", StrPos("CX", "xabc", true), -1},
        {"StrPos empty text is at 0", StrPos("", "abc"), 0},
        {"WrdPos skips a part of a word", WrdPos("ab", "xab ab"), 4},
        {"WrdPos at start and end", WrdPos("ab", "ab"), 0},
        {"WrdPos between delimiters", WrdPos("ab", "x,ab.y"), 2},
        {"WrdPos never a word", WrdPos("ab", "abc xab"), -1},
        {"WrdPos ignoring case", WrdPos("AB", "xab Ab", true), 4},
        {"WrdPos UTF-8 letter is part of the word", WrdPos("ab", "\xC3\xA9" "ab ab"), 5},
        {"WrdPos null text", WrdPos("ab", nullptr), -1},
        {"ChrPos found", ChrPos('l', "hello"), 2},
        {"ChrPos absent", ChrPos('z', "hello"), -1},
        {"ChrPos null text", ChrPos('a', nullptr), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(StringsSearch, PositionBeyondSixteenBitsIsNotFound) {
    // The "b" stands at 40000, above the int16_t limit of 32767. Squeezed into the result it would
    // come out as -25536, so both searches answer -1.
    std::string text(40000, 'a');
    text += "b";
    EXPECT_EQ(StrPos("b", text.c_str()), -1);
    EXPECT_EQ(ChrPos('b', text.c_str()), -1);
}

TEST(StringsClasses, BlanksDelimitersAndEmptyTexts) {
    EXPECT_TRUE(IsBlank(' '));
    EXPECT_TRUE(IsBlank('\t'));
    EXPECT_TRUE(IsBlank('\x01'));
    EXPECT_FALSE(IsBlank('!'));
    // Where char is signed, '\x80' is -128 and would pass a plain comparison with the space, so
    // the class must be decided on the unsigned value.
    EXPECT_FALSE(IsBlank('\x80'));
    EXPECT_FALSE(IsBlank('\xE9'));

    EXPECT_TRUE(IsDlm(' '));
    EXPECT_TRUE(IsDlm('-'));
    EXPECT_TRUE(IsDlm('_'));
    EXPECT_FALSE(IsDlm('a'));
    EXPECT_FALSE(IsDlm('Z'));
    EXPECT_FALSE(IsDlm('7'));
    // Bytes of a UTF-8 letter are not delimiters, which is what lets the word search treat such a
    // letter as part of a word.
    EXPECT_FALSE(IsDlm('\xC3'));

    EXPECT_TRUE(StrEmpty(nullptr));
    EXPECT_TRUE(StrEmpty(""));
    EXPECT_FALSE(StrEmpty(" "));
}

TEST(StringsEdit, BuildingAndCutting) {
    // Positions count from 0 and ranges include both ends: SubString 1 to 3 of "abcde" is "bcd",
    // and StrRemove 1 to 2 leaves "ade". Bad ranges end differently: SubString empties the text
    // when last is 5, the length, while StrRemove leaves the text alone when its range is
    // backwards or reaches the last character. PadStr's size counts the terminating zero, so size
    // 4 stops "ab" at three characters although the width asked for is 10.
    RunEdits({
        {"ChrCpy", [](char* s) { ChrCpy(s, 'x'); return 0; }, "abc", "x", 0},
        {"ChrCat", [](char* s) { ChrCat(s, 'd', 64); return 0; }, "abc", "abcd", 0},
        {"StrNsrt middle", [](char* s) { StrNsrt("XY", s, 1, 64); return 0; }, "abc", "aXYbc", 0},
        {"StrNsrt end", [](char* s) { StrNsrt("XY", s, 3, 64); return 0; }, "abc", "abcXY", 0},
        {"ChrNsrt start", [](char* s) { ChrNsrt('X', s, 0, 64); return 0; }, "abc", "Xabc", 0},
        {"SubString middle", [](char* s) { SubString(s, 1, 3); return 0; }, "abcde", "bcd", 0},
        {"SubString whole", [](char* s) { SubString(s, 0, 4); return 0; }, "abcde", "abcde", 0},
        {"SubString last past end", [](char* s) { SubString(s, 1, 5); return 0; }, "abcde", "", 0},
        {"SubString empty range", [](char* s) { SubString(s, 2, 1); return 0; }, "abcde", "", 0},
        {"SubString backwards range", [](char* s) { SubString(s, 4, 1); return 0; }, "abcde", "", 0},
        {"SubString negative first", [](char* s) { SubString(s, -2, 1); return 0; }, "abcde", "", 0},
        {"StrRemove middle", [](char* s) { StrRemove(s, 1, 2); return 0; }, "abcde", "ade", 0},
        {"StrRemove keeps last", [](char* s) { StrRemove(s, 1, 4); return 0; }, "abcde", "abcde", 0},
        {"StrRemove backwards", [](char* s) { StrRemove(s, 3, 1); return 0; }, "abcde", "abcde", 0},
        {"ChrRep all", [](char* s) { ChrRep('a', 'o', s); return 0; }, "banana", "bonono", 0},
        {"ChrRep by zero ends", [](char* s) { ChrRep('n', '\0', s); return 0; }, "banana", "ba", 0},
        {"PadStr to width", [](char* s) { PadStr(s, 5, 64); return 0; }, "ab", "ab   ", 0},
        {"PadStr bounded by size", [](char* s) { PadStr(s, 10, 4); return 0; }, "ab", "ab ", 0},
        {"PadStr already wide", [](char* s) { PadStr(s, 2, 64); return 0; }, "abcd", "abcd", 0},
        {"CapStr", [](char* s) { CapStr(s); return 0; }, "aB1\xE9z", "AB1\xE9Z", 0},
        {"LwrStr", [](char* s) { LwrStr(s); return 0; }, "aB1\xC9Z", "ab1\xC9z", 0},
    });
    EXPECT_EQ(CapStr(nullptr), nullptr);
    EXPECT_EQ(LwrStr(nullptr), nullptr);
    // CapChr and LwrChr change their argument as well as returning the new value, so they are
    // given a variable, and the order of these checks matters: LwrChr starts from the 'Q' that
    // CapChr left.
    char c = 'q';
    EXPECT_EQ(CapChr(c), 'Q');
    EXPECT_EQ(c, 'Q');
    EXPECT_EQ(LwrChr(c), 'q');
    EXPECT_EQ(c, 'q');
}

TEST(StringsEdit, BeforeAndAfterADelimiter) {
    struct Case {
        const char* delimiter;
        const char* text;
        uint16_t size;
        const char* before;
        const char* after;
    };
    // The first delimiter splits the text, so "a::b::c" gives "a" and "b::c". Without a delimiter
    // both parts are empty; Before does not fall back to the whole text. The size limits the
    // result and not the search: with size 4, Before keeps "lon" and the zero, while After still
    // finds the "v" behind the '='.
    const Case cases[] = {
        {"=", "key=value", 64, "key", "value"},
        {"::", "a::b::c", 64, "a", "b::c"},
        {"=", "novalue", 64, "", ""},
        {"=", "key=", 64, "key", ""},
        {"=", "longkey=v", 4, "lon", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char result[64];
        // Filled with 'x', the buffer holds no zero of its own, so an empty result passes only if
        // the helper wrote one.
        std::memset(result, 'x', sizeof result);
        Before(c.delimiter, c.text, result, c.size);
        EXPECT_STREQ(result, c.before);
        std::memset(result, 'x', sizeof result);
        After(c.delimiter, c.text, result, c.size);
        EXPECT_STREQ(result, c.after);
    }
}

TEST(StringsBlanks, TrimSqueezePackAndDeQuote) {
    // The trimming helpers return the new length in bytes, so "caf\xC3\xA9" counts 5; DeQuote
    // returns 1 if it took a quote away and 0 otherwise. An end that is none of the named ones
    // trims nothing but still gives the length. Squeeze leaves one character of each run. Pack
    // drops spaces but not tabs, and keeps a leading space. DeQuote acts only on a text that
    // begins with a quote; a doubled apostrophe inside becomes one, and a missing closing quote is
    // accepted.
    RunEdits({
        {"Trim start", [](char* s) { return int(Trim(s, weStart)); }, " \t ab ", "ab ", 3},
        {"Trim both", [](char* s) { return int(Trim(s, weBoth)); }, " \t ab \n", "ab", 2},
        {"Trim end", [](char* s) { return int(Trim(s, weEnd)); }, " ab \r\n", " ab", 3},
        {"Trim other value", [](char* s) { return int(Trim(s, whichEnd(7))); }, " ab ", " ab ", 4},
        {"Trim only blanks", [](char* s) { return int(Trim(s, weBoth)); }, " \t  ", "", 0},
        {"Trim empty", [](char* s) { return int(Trim(s, weBoth)); }, "", "", 0},
        {"Trim keeps UTF-8", [](char* s) { return int(Trim(s, weBoth)); }, " caf\xC3\xA9 ",
         "caf\xC3\xA9", 5},
        {"Trim keeps 0xE9 at end", [](char* s) { return int(Trim(s, weEnd)); }, "caf\xE9",
         "caf\xE9", 4},
        {"TrimDlm both", [](char* s) { return int(TrimDlm(s, weBoth)); }, "--a-b!!", "a-b", 3},
        {"TrimDlm keeps UTF-8", [](char* s) { return int(TrimDlm(s, weBoth)); }, ".\xC3\xA9.",
         "\xC3\xA9", 2},
        {"Squeeze runs", [](char* s) { return int(Squeeze(s, '/')); }, "//a///b/", "/a/b/", 5},
        {"Squeeze a high byte", [](char* s) { return int(Squeeze(s, '\xA9')); }, "x\xA9\xA9\xA9y",
         "x\xA9y", 3},
        {"SqueezeWS keeps UTF-8", [](char* s) { return int(SqueezeWS(s)); }, kUtf8, kUtf8, 8},
        {"SqueezeWS", [](char* s) { return int(SqueezeWS(s)); }, " a \t\n b  ", " a b ", 5},
        {"SqueezeWS UTF-8", [](char* s) { return int(SqueezeWS(s)); }, "\xC3\xA9  \t\xC3\xBC",
         "\xC3\xA9 \xC3\xBC", 5},
        {"Pack keeps leading space", [](char* s) { return int(Pack(s)); }, " a b", " ab", 3},
        {"Pack only spaces", [](char* s) { return int(Pack(s)); }, "a b\tc ", "ab\tc", 4},
        {"Pack empty", [](char* s) { return int(Pack(s)); }, "", "", 0},
        {"DeQuote doubled apostrophes", [](char* s) { return int(DeQuote(s)); }, "'it''s'", "its",
         1},
        {"DeQuote double quotes", [](char* s) { return int(DeQuote(s)); }, "\"a'b\"", "a'b", 1},
        {"DeQuote backslash keeps quote", [](char* s) { return int(DeQuote(s)); },
         "\"say \\\"hi\\\"\"", "say \"hi\"", 1},
        {"DeQuote backslash at end", [](char* s) { return int(DeQuote(s)); }, "'a\\", "a", 1},
        {"DeQuote unquoted", [](char* s) { return int(DeQuote(s)); }, "a'b'", "a'b'", 0},
        {"DeQuote empty", [](char* s) { return int(DeQuote(s)); }, "", "", 0},
    });
    EXPECT_EQ(Trim(nullptr, weBoth), 0);
    EXPECT_FALSE(DeQuote(nullptr));
}

// The copying trims serve callers that cut blanks (bytes up to 32, the zero byte among them) and
// callers that cut only spaces and tabs, at one end or both.
TEST(StringsBlanks, TrimmedCopies) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string input;
        const char* characters;  // null: blanks
        whichEnd end;
        std::string expected;
    };
    // The s suffix keeps the literal's full length; as a plain C string the row that begins with
    // "\0" would be empty. In that row the zeros at the ends go and the one between a and b stays.
    const std::vector<Case> cases = {
        {"blanks both", " \t\r\n ab c \n", nullptr, weBoth, "ab c"},
        {"blanks start", " \tab ", nullptr, weStart, "ab "},
        {"blanks end", " ab \r\n", nullptr, weEnd, " ab"},
        {"only blanks", " \t \n", nullptr, weBoth, ""},
        {"empty", "", nullptr, weBoth, ""},
        {"zero bytes at the ends are blanks", "\0 a\0b \0"s, nullptr, weBoth, "a\0b"s},
        {"UTF-8 and 0xA0 stay", " caf\xC3\xA9\xA0 ", nullptr, weBoth, "caf\xC3\xA9\xA0"},
        {"space and tab both", " \t a b\t ", " \t", weBoth, "a b"},
        {"space and tab keep line ends", "\n a \r\n", " \t", weBoth, "\n a \r\n"},
        {"space and tab start", "\t include x ", " \t", weStart, "include x "},
        {"space and tab only", " \t\t ", " \t", weBoth, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null characters field selects the form that cuts blanks. With " \t" given, trimming
        // stops at the first character outside that set, so "\n a \r\n" stays whole although it
        // has spaces further in.
        EXPECT_EQ(c.characters ? TrimmedOf(c.input, c.characters, c.end) : Trimmed(c.input, c.end),
                  c.expected);
    }
    // Handed a zero-terminated text, the trim sees it up to its first zero byte, as Trim does.
    const std::string withZero = " a \0 b "s;
    EXPECT_EQ(Trimmed(withZero.c_str()), "a");
    std::string buffer = withZero;
    Trim(buffer.data(), weBoth);
    EXPECT_EQ(Trimmed(withZero.c_str()), buffer.c_str());
}

TEST(StringsClasses, Utf8ContinuationBytes) {
    struct Case {
        char c;
        bool continuation;
    };
    // Continuation bytes have the bit form 10xxxxxx, 0x80 to 0xBF. The rows stand on both edges:
    // 0x7F and 0xC0 lie just outside, and lead bytes such as 0xC3 and 0xE2 are not continuations.
    for (const Case& c : {Case{'a', false}, Case{'\0', false}, Case{'\x7F', false},
                          Case{'\x80', true}, Case{'\xA9', true}, Case{'\xBF', true},
                          Case{'\xC0', false}, Case{'\xC3', false}, Case{'\xE2', false},
                          Case{'\xF0', false}, Case{'\xFF', false}}) {
        // Going through uint8_t shows 0x80 as 128 in a failure message, where a signed char would
        // show -128.
        SCOPED_TRACE(int(uint8_t(c.c)));
        EXPECT_EQ(IsUtf8Continuation(c.c), c.continuation);
    }
}

TEST(StringsKeys, MakeKeyAndMapChar) {
    char key[32];
    // The parts are joined with ':' and '.', letters are raised to upper case and blanks are
    // dropped, so "a b" becomes "AB".
    EXPECT_TRUE(MakeKey(key, "book", "node", "a b", sizeof key));
    EXPECT_STREQ(key, "BOOK:NODE.AB");
    EXPECT_EQ(MakeKey("book", "node", "a b"), "BOOK:NODE.AB");
    // "A:B.C" and its terminator fill six bytes exactly.
    EXPECT_TRUE(MakeKey(key, "a", "b", "c", 6));
    EXPECT_STREQ(key, "A:B.C");
    // Five would end one byte past the buffer: refused, with an empty key. The separators and
    // the blanks still to be packed count, as the buffer holds them on the way.
    EXPECT_FALSE(MakeKey(key, "a", "b", "c", 5));
    EXPECT_STREQ(key, "");
    EXPECT_FALSE(MakeKey(key, "abcd", "b", "c", 5));
    // Packed, this key would be just ":.", yet it is refused: two separators, 30 blanks and the
    // terminating zero make 33 bytes, one more than the buffer has.
    EXPECT_FALSE(MakeKey(key, "", "", std::string(sizeof key - 2, ' ').c_str(), sizeof key));
    EXPECT_STREQ(key, "");
    // With size 0 there is no room even for the zero of an empty key, so only the result is
    // checked.
    EXPECT_FALSE(MakeKey(key, "a", "b", "c", 0));
    // 70000 is beyond 16 bits, so a length kept in a uint16_t inside the string form would cut the
    // key short.
    const std::string longText(70000, 'k');
    EXPECT_EQ(MakeKey("", "A", longText.c_str()), ":A." + std::string(70000, 'K'));

    EXPECT_EQ(MapChar('q'), MapChar('Q'));
    // Letters take 17 to 42 in either case, 'A' being 17 and 'z' 17 + 25. The digits '1' to '9'
    // keep their value and '0' comes after them as 10. The hyphen and the bytes from 0x80 up
    // tested here give 0.
    EXPECT_EQ(MapChar('A'), 17);
    EXPECT_EQ(MapChar('z'), 42);
    EXPECT_EQ(MapChar('1'), 1);
    EXPECT_EQ(MapChar('9'), 9);
    EXPECT_EQ(MapChar('0'), 10);
    EXPECT_EQ(MapChar('.'), 12);
    EXPECT_EQ(MapChar('_'), 13);
    EXPECT_EQ(MapChar('-'), 0);
    EXPECT_EQ(MapChar('\x80'), 0);
    EXPECT_EQ(MapChar('\xFF'), 0);
}

TEST(StringsNumbers, IsNumber) {
    struct Case {
        const char* text;
        bool number;
    };
    // The check is loose at the edges: blanks around the number, one trailing L, and a lone "-" or
    // "0X" pass, while a second L, a decimal point or an exponent does not. A true answer
    // therefore does not promise that a digit is there.
    const Case cases[] = {
        {" 42 ", true},  {"-7", true},   {"+3", true},   {"12L", true},   {"0x1f", true},
        {"0X1FL", true}, {"0X", true},   {"-", true},    {"1.5", false},  {"1e3", false},
        {"0XG1", false}, {"0XZZ", false}, {"", false},   {"abc", false},  {"12LL", false},
        {"\xC3\xA9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNumber(c.text), c.number) << '"' << c.text << '"';
    EXPECT_FALSE(IsNumber(nullptr));
    // The one wrong character comes after 3000 digits, so a check that looked at just the first
    // part of the text would answer true.
    EXPECT_FALSE(IsNumber(std::string(3000, '1').append("x").c_str()));
}

TEST(StringsNumbers, Conversions) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // "010" is read as decimal 10 but "-010" as octal, giving -8. "0XFFFFFFFF" sets all 32 bits
    // and gives -1. A decimal number too large for the type also gives -1, not INT32_MAX, so the
    // caller cannot tell it from a real -1; one too far below zero gives INT32_MIN.
    const Case longs[] = {
        {"-010", -8},         {"010", 10},          {"-0X1F", -31},
        {" 0x1f ", 31},       {"12L", 12},          {"abc", 0},
        {"0XFFFFFFFF", -1},   {"99999999999", -1},  {"-99999999999", INT32_MIN},
        {"2147483647", INT32_MAX},
    };
    for (const Case& c : longs) EXPECT_EQ(StrToLong(c.text), c.value) << c.text;

    // The low 16 bits are kept, with no clamp to INT16_MAX: 0x12345 loses its leading 1.
    EXPECT_EQ(StrToShort("0x12345"), int16_t(0x2345));
    EXPECT_EQ(StrToShort(" -12 "), -12);
    EXPECT_DOUBLE_EQ(StrToDouble("2.5"), 2.5);
    // The longest decimal number at the start counts and the rest is ignored: "1e" is 1, as no
    // exponent digits follow. "nan", "inf" and "0x1A", which strtod would take as special values
    // and 26, give 0 here.
    const struct {
        const char* text;
        double value;
    } decimals[] = {{"  -1.5e3x", -1500.0}, {".5", 0.5}, {"7.", 7.0}, {"1e", 1.0},
                    {"nan", 0.0},         {"inf", 0.0}, {"0x1A", 0.0}, {".", 0.0},
                    {"-", 0.0},           {"", 0.0},    {"12abc", 12.0}};
    for (const auto& d : decimals) EXPECT_DOUBLE_EQ(StrToDouble(d.text), d.value) << d.text;
    EXPECT_EQ(DecToLong("010"), 10);
    EXPECT_EQ(DecToLong("-42x"), -42);
    // The digit stands behind 5000 blanks, so a conversion working on a short copy of the text
    // would miss it and give 0.
    EXPECT_EQ(StrToLong(std::string(5000, ' ').append("7").c_str()), 7);
}

TEST(StringsBytes, SwapFollowsTheFlag) {
    // These two checks expect the flag to be off at the start, so they also fail if an earlier
    // test in the same process left it on.
    EXPECT_EQ(SwapShort(0x1234), 0x1234);
    EXPECT_EQ(SwapLong(0x12345678), 0x12345678);
    SetSwap(true);
    EXPECT_EQ(SwapShort(0x1234), 0x3412);
    EXPECT_EQ(SwapLong(0x12345678), 0x78563412);
    SetSwap(false);
    EXPECT_EQ(SwapLong(0x12345678), 0x12345678);
}

TEST(StringsBytes, ShuffleIsARepeatablePermutation) {
    const std::string original = "abcdefghijklmnopqrstuvwxyz";
    for (int32_t seed : {12345, -7, 1}) {
        SCOPED_TRACE(seed);
        std::string first = original;
        std::string second = original;
        Shuffle(first.data(), int32_t(first.size()), seed);
        Shuffle(second.data(), int32_t(second.size()), seed);
        EXPECT_EQ(first, second);
        // Equal sorted letters prove that none was lost or doubled, whatever order the shuffle
        // chose.
        std::string sorted = first;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, original);
    }
    std::string shuffled = original;
    Shuffle(shuffled.data(), int32_t(shuffled.size()), 12345);
    // A Shuffle that did nothing would pass the loop above, so one seed is checked to change the
    // order.
    EXPECT_NE(shuffled, original);
}

TEST(StringsXml, EncodeEscapesMarkupControlsAndHighBytes) {
    struct Case {
        const char* text;
        const char* encoded;
        bool escaped;
    };
    // Numeric escapes are written "&#0x81;", with a 0 before the x that XML's own "&#x81;" does
    // not have; DecodeXML reads both forms. The result is true only if something was escaped, so
    // "\x80", which stays as it is, gives false.
    const Case cases[] = {
        {"plain text", "plain text", false},
        {"a<b>&'\"", "a&lt;b&gt;&amp;&apos;&quot;", true},
        {"\t", "&#0x09;", true},
        {"\x80", "\x80", false},
        {"\x81\xFF", "&#0x81;&#0xff;", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[64] = {};
        std::strcpy(buffer, c.text);
        EXPECT_EQ(EncodeXML(buffer, sizeof buffer), c.escaped);
        EXPECT_STREQ(buffer, c.encoded);
    }
}

// Every byte value, each written as itself, as a named entity or as "&#0x" and two digits:
// an escape is up to seven bytes long, and the buffer form takes exactly the room its result
// needs, refusing (text unchanged) a byte less.
TEST(StringsXml, EncoderTableOfEveryByte) {
    enum Form { itself, numeric, named };
    const struct {
        int first;
        int last;
        Form form;
        const char* entity;
    } table[] = {
        {0x00, 0x1F, numeric, nullptr}, {0x20, 0x21, itself, nullptr},
        {0x22, 0x22, named, "&quot;"},  {0x23, 0x25, itself, nullptr},
        {0x26, 0x26, named, "&amp;"},   {0x27, 0x27, named, "&apos;"},
        {0x28, 0x3B, itself, nullptr},  {0x3C, 0x3C, named, "&lt;"},
        {0x3D, 0x3D, itself, nullptr},  {0x3E, 0x3E, named, "&gt;"},
        {0x3F, 0x80, itself, nullptr},  {0x81, 0xFF, numeric, nullptr},
    };
    // The rows must follow on from each other without a gap or an overlap. The check in the loop
    // and the one for 256 at the end keep a later change to the table from leaving a byte value
    // out.
    int next = 0;
    for (const auto& row : table) {
        ASSERT_EQ(row.first, next);
        next = row.last + 1;
        for (int b = row.first; b <= row.last; ++b) {
            SCOPED_TRACE(b);
            const std::string byte(1, char(b));
            // Seven characters and the terminating zero, as in "&#0x1f;", fill the array exactly.
            char digits[8];
            std::snprintf(digits, sizeof digits, "&#0x%02x;", b);
            const std::string expected = row.form == itself    ? byte
                                         : row.form == numeric ? std::string(digits)
                                                               : std::string(row.entity);
            EXPECT_EQ(EncodedXML(byte), expected);
            // A reference to the zero byte is never decoded: it would end a text.
            if (b == 0) continue;
            EXPECT_EQ(DecodedXML(expected), byte);
            // The byte between two letters, in a buffer of just the room needed, then one less.
            const std::string text = "a" + byte + "b";
            const std::string escaped = "a" + expected + "b";
            // For '<' the escaped text "a&lt;b" is six characters long, so the rooms tried are 7,
            // which just fits, and 6, which must be refused.
            for (const size_t room : {escaped.size() + 1, escaped.size()}) {
                // The vector may be larger than the room reported to EncodeXML. A byte written as
                // itself needs four bytes with its neighbours and the zero, but its second room is
                // 3, and the plain text still has to be copied in whole.
                std::vector<char> buffer(std::max(room, text.size() + 1), '\0');
                std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
                const bool fits = room > escaped.size();
                // True needs both enough room and something to escape, so a byte that stays itself
                // gives false in either room.
                EXPECT_EQ(EncodeXML(buffer.data(), uint16_t(room)), fits && row.form != itself);
                EXPECT_EQ(buffer.data(), fits ? escaped : text);
            }
        }
    }
    EXPECT_EQ(next, 256);
}

// Texts of any length and of bytes beyond ASCII: the string forms size their results, the
// buffer forms refuse a result that does not fit and leave the text as it was.
TEST(StringsXml, LongAndNonLatinTextsAreSizedOrRefused) {
    const std::string accented = "\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(EncodedXML(accented), "&#0xc3;&#0xa9;t&#0xc3;&#0xa9;");
    // The result is 280000 bytes long, far beyond what the 16-bit size of the buffer form can
    // express.
    const std::string many(70000, '<');
    std::string expected;
    for (size_t i = 0; i < many.size(); ++i) expected += "&lt;";
    EXPECT_EQ(EncodedXML(many), expected);
    EXPECT_EQ(DecodedXML(expected), many);

    char buffer[16];
    std::strcpy(buffer, "\xC3\xA9");
    // Two bytes become two escapes of seven characters; with the zero that makes 15, so 14 is
    // refused and 15 is just enough.
    EXPECT_FALSE(EncodeXML(buffer, 14));
    EXPECT_STREQ(buffer, "\xC3\xA9");
    EXPECT_TRUE(EncodeXML(buffer, 15));
    EXPECT_STREQ(buffer, "&#0xc3;&#0xa9;");
    // A decoded text as long as its size has no room for its end.
    std::strcpy(buffer, "abcdef&lt;");
    EXPECT_FALSE(DecodeXML(buffer, 7));
    EXPECT_STREQ(buffer, "abcdef&lt;");
    EXPECT_TRUE(DecodeXML(buffer, 8));
    EXPECT_STREQ(buffer, "abcdef<");
    // A reference is read only inside the text given: one cut at its end is no reference.
    const std::string whole = "x&lt;&#0x41;";
    // The semicolon still lies in memory right behind the view, so a decoder that looked past the
    // view's length would wrongly give "x<".
    EXPECT_EQ(DecodedXML(std::string_view(whole).substr(0, 4)), "x&lt");
    EXPECT_EQ(DecodedXML(std::string_view(whole).substr(0, 11)), "x<&#0x41");
    EXPECT_EQ(DecodedXML(whole), "x<A");
}

TEST(StringsXml, DecodeNamedAndNumericReferences) {
    struct Case {
        const char* text;
        const char* decoded;
        bool any;
    };
    // Decoding is a single pass: "&amp;lt;" becomes "&lt;" and is not decoded again. The "&#0x"
    // form stands for one raw byte, so 0xE9 comes out as it is and 0x100 is left alone. The "&#"
    // and "&#x" forms name a character and give UTF-8: 233 becomes C3 A9. Surrogates such as D800,
    // and 1114112, one past the last Unicode code point, are not decoded.
    const Case cases[] = {
        {"a&lt;b&gt;&amp;&apos;&quot;", "a<b>&'\"", true},
        {"&amp;lt;", "&lt;", true},
        {"&#0x09;&#0xE9;", "\t\xE9", true},
        {"&#65;&#x42;&#X43;", "ABC", true},
        {"&#233;&#x20AC;", "\xC3\xA9\xE2\x82\xAC", true},
        {"&#x1F600;", "\xF0\x9F\x98\x80", true},
        {"a & b", "a & b", false},
        {"&nbsp;", "&nbsp;", false},
        {"&#;&#x;&#0x;", "&#;&#x;&#0x;", false},
        {"&#65", "&#65", false},
        {"&#0;&#0x00;", "&#0;&#0x00;", false},
        {"&#0x100;", "&#0x100;", false},
        {"&#xD800;&#1114112;", "&#xD800;&#1114112;", false},
        {"&#99999999999999999999;", "&#99999999999999999999;", false},
        {"&", "&", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[64] = {};
        std::strcpy(buffer, c.text);
        EXPECT_EQ(DecodeXML(buffer, sizeof buffer), c.any);
        EXPECT_STREQ(buffer, c.decoded);
    }
}

TEST(StringsXml, RoundTripKeepsEveryByte) {
    std::string all;
    // Starts at 1, since a zero byte would end the text for strcpy and for the buffer forms.
    for (int b = 1; b < 256; ++b) all += char(b);
    all += kUtf8;
    // An escape takes at most seven bytes. For the 263 bytes here that makes 1841 and the zero,
    // 1842 in all, which also fits the uint16_t size passed below.
    std::vector<char> buffer(all.size() * 7 + 1);
    std::strcpy(buffer.data(), all.c_str());
    EXPECT_TRUE(EncodeXML(buffer.data(), uint16_t(buffer.size())));
    EXPECT_EQ(std::strchr(buffer.data(), '<'), nullptr);
    EXPECT_EQ(std::strchr(buffer.data(), '\t'), nullptr);
    // The encoded text is longer than sizeString, so the decoding that follows also covers texts
    // beyond that length.
    EXPECT_GT(std::strlen(buffer.data()), size_t(sizeString));
    EXPECT_TRUE(DecodeXML(buffer.data(), uint16_t(buffer.size())));
    EXPECT_EQ(std::string(buffer.data()), all);
}

TEST(StringsTime, ParsingTimesAndDates) {
    struct Case {
        int32_t got;
        int32_t expected;
    };
    // The fields are put together as one number, hours first for a time and year first for a date:
    // "09:05:07" is 90507 and "12/31/1999" is 19991231. Numbers built this way compare in order of
    // time. A text with a missing or empty field gives 0.
    const Case cases[] = {
        {LongTime("09:05:07"), 90507}, {LongTime("23:59:59"), 235959}, {LongTime("12:30"), 0},
        {LongTime("12::30"), 0},       {LongTime(""), 0},              {LongDate("12/31/1999"), 19991231},
        {LongDate("01/02/2003"), 20030102}, {LongDate("12/31"), 0},    {LongDate("nothing"), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << i;
}

// Formats the clock both before and after the call, so a second boundary cannot fail the test.
// The clock is read as the code reads it: time() may take a coarser clock that lags a tick.
template <typename Fill, typename Expect>
void ExpectClockText(Fill fill, Expect expect) {
    using Clock = std::chrono::system_clock;
    const std::time_t before = Clock::to_time_t(Clock::now());
    char buffer[64];
    fill(buffer);
    const std::time_t after = Clock::to_time_t(Clock::now());
    const std::string got = buffer;
    // Either end of the call may match. This holds as long as the clock passes at most one second
    // boundary between the two readings.
    EXPECT_TRUE(got == expect(before) || got == expect(after)) << got;
}

std::string Format(std::time_t t, const char* form, bool utc) {
    std::tm tm{};
    if (utc) gmtime_r(&t, &tm);
    else localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, form, &tm);
    return text;
}

TEST(StringsTime, ClockTexts) {
    // "HH:MM:SS" and its zero take nine bytes, so this is also the smallest buffer that can hold
    // the text.
    ExpectClockText([](char* b) { GetTime(b, 9); },
                    [](std::time_t t) { return Format(t, "%H:%M:%S", false); });
    ExpectClockText([](char* b) { GetDate(b, 64); },
                    [](std::time_t t) {
                        // strftime's %d would pad the day to two digits. GetDate writes the 5th as
                        // "5", not "05", so the day is put in by to_string.
                        std::tm tm{};
                        localtime_r(&t, &tm);
                        return Format(t, "%b ", false) + std::to_string(tm.tm_mday) +
                               Format(t, ", %Y", false);
                    });
    ExpectClockText([](char* b) { GetGMT(b, 30); },
                    [](std::time_t t) { return Format(t, "%a, %d %b %Y %H:%M:%S GMT", true); });

    char gmt[40];
    std::memset(gmt, 'x', sizeof gmt);
    GetGMT(gmt, sizeof gmt);
    EXPECT_EQ(std::strlen(gmt), 29u);
    EXPECT_TRUE(std::regex_match(
        gmt, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-3][0-9] "
                        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT")))
        << gmt;
    // GetGMT clears the buffer behind its text: the 11 bytes from 29 up to the size of 40 must be
    // zero, where the 'x' filling stood before.
    EXPECT_TRUE(std::all_of(gmt + 29, gmt + sizeof gmt, [](char c) { return c == '\0'; }));
}

TEST(StringsTime, TicksAdvanceAcrossAPause) {
    const uint32_t start = GetTicks();
    Pause(20);
    // Unsigned subtraction gives the right distance even if the tick counter wraps round between
    // the two readings. There is no upper limit, because a pause may last longer than asked on a
    // busy machine.
    EXPECT_GE(GetTicks() - start, 20u);
}

TEST(StringsIdentity, GetIdGivesFreshUpperCaseHex) {
    // 33 bytes are just enough for 32 hex digits and the zero. The second buffer is larger and
    // filled with 'x', so the last check can see that the eight bytes behind the digits are
    // cleared.
    char first[33];
    char second[40];
    std::memset(second, 'x', sizeof second);
    GetID(first, sizeof first);
    GetID(second, sizeof second);
    const std::regex hex("[0-9A-F]{32}");
    EXPECT_TRUE(std::regex_match(first, hex)) << first;
    EXPECT_TRUE(std::regex_match(second, hex)) << second;
    EXPECT_STRNE(first, second);
    EXPECT_TRUE(std::all_of(second + 32, second + sizeof second, [](char c) { return c == '\0'; }));
}

// The library's one case fold: ASCII letters only, whatever the locale; lists sort by it.
TEST(StringsCase, FoldCompareAndFind) {
    // Folding goes to lower case, and that decides the order: '_' is 0x5F, above 'A' at 0x41 but
    // below 'a' at 0x61, so it sorts before letters. The backquote (0x60) and '@' (0x40) differ by
    // the same bit as a letter's two cases, as do 0xE1 and 0xC1, so a fold that flips that bit
    // without checking for a letter would make them equal.
    const struct {
        const char* name;
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"equal apart from case", "Hello", "hELLO", 0},
        {"underscore sorts before letters", "_x", "Ax", -1},
        {"shorter first", "ab", "ABC", -1},
        {"UTF-8 letters are not folded", "\xC3\xA9", "\xC3\x89", 1},
        {"high bytes sort after ASCII", "\xC3", "z", 1},
        // Texts of eight characters and more are compared a word at a time.
        {"long, equal apart from case", "Key_1234567.NAME12345", "kEY_1234567.name12345", 0},
        {"long, the last character differs", "abcdefghij", "ABCDEFGHIK", -1},
        {"a backquote is not an at sign", "aaaaaaa`", "AAAAAAA@", 1},
        {"high bytes are not folded", "\xE1xxxxxxxx", "\xC1XXXXXXXX", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t result = CompareNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so the test depends on the sign of CompareNoCase and
        // not on its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        EXPECT_EQ(EqualNoCase(c.a, c.b), c.sign == 0);
        EXPECT_EQ(EqualNoCase(std::string_view(c.a), std::string_view(c.b)), c.sign == 0);
    }
    EXPECT_TRUE(EqualNoCase(static_cast<const char*>(nullptr), nullptr));
    // Null equals another null but not the empty text.
    EXPECT_FALSE(EqualNoCase(nullptr, ""));
    EXPECT_EQ(FindNoCase("[Section] x", "[SECTION]"), 0u);
    EXPECT_EQ(FindNoCase("a Stdin", "STDIN"), 2u);
    EXPECT_EQ(FindNoCase("abc", "abcd"), std::string_view::npos);
    EXPECT_EQ(FindNoCase("", ""), 0u);
    EXPECT_EQ(AsciiUpper('\xE9'), '\xE9');
    EXPECT_EQ(AsciiLower('Q'), 'q');
}

TEST(StringsDeathTest, SizeChecksEndTheProcess) {
    // In this style gtest runs the test program anew for each death check instead of only forking,
    // which stays reliable if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char buffer[64] = {};
    // The patterns are matched against what the dying process writes to standard error, so they
    // must follow the wording of the checks in the helpers. The limits come from the results: 29
    // characters and a zero for GetGMT, 32 digits and a zero for GetID. For ChrCat, "abc" in 4
    // bytes has 3 < 3, which is false, so there is no room for another character.
    EXPECT_DEATH(GetGMT(buffer, 29), "_size > 29");
    EXPECT_DEATH(GetID(buffer, 32), "_size >= 33");
    std::strcpy(buffer, "abc");
    EXPECT_DEATH(ChrCat(buffer, 'd', 4), "strlen\\(_s\\) < _size-1");
}

}  // namespace
// clang-format on
