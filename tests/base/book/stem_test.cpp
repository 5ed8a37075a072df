/*
 * Checks the English word stemmer at each level it is called on: one word, a range inside a
 * buffer, a list of lines and a text file. The table test fixes the stemming rules themselves, and
 * the later tests fix what surrounds them: trimming, lower-casing, field selection and output
 * naming. The column argument carries the same meaning for lists and files: 0 takes the whole line
 * as one word, and a positive number picks one field between bars.
 */
#include "base/book/stem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/strlist.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;

// Stemming works on a writable buffer, so the word is copied first and the literals in the table
// stay untouched. A new stemmer for each word keeps one row from affecting the next.
std::string stemmed(const std::string& word) {
    std::string buffer = word;
    TPtr<CStem> stemmer = new CStem;
    return stemmer->Stem(buffer.data());
}

TEST(Stemmer, WordsOfThePublishedAlgorithmAndItsDepartures) {
    const struct {
        const char* word;
        // The result after all steps, not after one: "relational" passes through "relate" and ends
        // as "relat", and "generalizations" loses one suffix after another down to "gener".
        const char* stem;
    } cases[] = {
        // The published algorithm's own examples.
        {"caresses", "caress"},
        {"ponies", "poni"},
        {"ties", "ti"},
        {"cats", "cat"},
        {"feed", "feed"},
        {"agreed", "agre"},
        {"plastered", "plaster"},
        {"motoring", "motor"},
        {"sing", "sing"},
        {"conflated", "conflat"},
        {"hopping", "hop"},
        {"falling", "fall"},
        {"hissing", "hiss"},
        {"fizzed", "fizz"},
        {"filing", "file"},
        {"failing", "fail"},
        {"happy", "happi"},
        {"sky", "sky"},
        {"relational", "relat"},
        {"conditional", "condit"},
        {"rational", "ration"},
        {"digitizer", "digit"},
        {"operator", "oper"},
        {"feudalism", "feudal"},
        {"decisiveness", "decis"},
        {"triplicate", "triplic"},
        {"hopefulness", "hope"},
        {"goodness", "good"},
        {"electrical", "electr"},
        {"revival", "reviv"},
        {"allowance", "allow"},
        {"inference", "infer"},
        {"airliner", "airlin"},
        {"adjustable", "adjust"},
        {"defensible", "defens"},
        {"irritant", "irrit"},
        {"replacement", "replac"},
        {"dependent", "depend"},
        {"communism", "commun"},
        {"effective", "effect"},
        {"bowdlerize", "bowdler"},
        {"generalizations", "gener"},
        {"controlling", "control"},
        {"connected", "connect"},
        {"connecting", "connect"},
        {"connection", "connect"},
        {"adoption", "adopt"},
        {"probate", "probat"},
        {"rate", "rate"},
        {"cease", "ceas"},
        {"roll", "roll"},
        // "ion" goes only after s or t, and needs a letter before it.
        {"ion", "ion"},
        {"onion", "onion"},
        // Departures: short words stay, bli and logi.
        {"is", "is"},
        {"as", "as"},
        {"a", "a"},
        {"", ""},
        {"possibly", "possibl"},
        {"archaeology", "archaeolog"},
        // Step 1 may leave a single letter behind.
        {"ies", "i"},
    };
    for (const auto& c : cases) {
        // Names the word in a failure; the check is non-fatal, so the remaining rows still run.
        SCOPED_TRACE(c.word);
        EXPECT_EQ(stemmed(c.word), c.stem);
    }
}

TEST(Stemmer, StemsAnOffsetRangeInPlace) {
    char text[] = "xxconnectionsyy";
    TPtr<CStem> stemmer = new CStem;
    // Both bounds are inclusive indices: 2 is the "c" and 12 the final "s". The return value is
    // the index of the stem's last letter, here the "t" at 8.
    const int32_t last = stemmer->stem(text, 2, 12);
    EXPECT_EQ(last, 8);
    // The length is last - 2 + 1, which is last - 1, or 7.
    EXPECT_EQ(std::string(text, 2, size_t(last - 1)), "connect");
}

TEST(Stemmer, WordsAreTrimmedAndLowerCased) {
    TPtr<CStem> stemmer = new CStem;
    char word[] = "  Running\t";
    // The size passed counts the terminating NUL, 11 bytes here. Trimming and lower-casing give
    // "running", and dropping "ing" leaves "runn", whose doubled consonant is then reduced.
    EXPECT_TRUE(stemmer->StemWord(word, sizeof word));
    EXPECT_STREQ(word, "run");
    char blank[] = "   ";
    EXPECT_EQ(stemmer->Stem(blank), "");
}

TEST(Stemmer, ListsWholeLinesOrOneField) {
    TPtr<CStem> stemmer = new CStem;
    TPtr<CStrList> lines = new CStrList;
    for (const char* line : {"|Running|Dogs", "|only", "", "|Ponies|Caresses|x"}) {
        lines->StrInsert(line, atTail);
    }
    // Fields count from 1 after the leading bar, so "Dogs" is field 2 while "Running" keeps its
    // case. Lines without a second field pass through unchanged, and fields after the chosen one
    // are kept.
    EXPECT_TRUE(stemmer->Stem(lines, 2));
    std::vector<std::string> got;
    // List items are numbered from 1, so the loop includes Number() itself.
    for (int32_t n = 1; n <= lines->Number(); ++n) got.push_back(lines->StrItem(n));
    EXPECT_EQ(got, (std::vector<std::string>{"|Running|dog", "|only", "", "|Ponies|caress|x"}));

    TPtr<CStrList> words = new CStrList;
    for (const char* line : {"Connected Ponies", " Ponies", ""}) words->StrInsert(line, atTail);
    EXPECT_TRUE(stemmer->Stem(words, 0));
    // A line is one word: only its end is stemmed, and it is not trimmed.
    EXPECT_EQ(words->StrItem(1), "connected poni");
    EXPECT_EQ(words->StrItem(2), " poni");
    EXPECT_EQ(words->StrItem(3), "");
}

// The output takes the input's name with the extension replaced by "stemmed". Unlike list lines,
// words read from a file are trimmed as well, and blank or short lines are kept so that rows still
// match the source.
TEST(Stemmer, FilesGetAStemmedCopyBesideThem) {
    tltest::ScratchDir dir;
    WriteText(dir / "words.txt", "  Connections \r\nHopping\r\n\r\n");
    WriteText(dir / "table.csv", "|1|Ponies\r\n|2|  Caresses \r\n|3\r\n");
    TPtr<CStem> stemmer = new CStem;
    const std::string& path = dir.Path();
    EXPECT_TRUE(stemmer->Stem("words.txt", path.c_str(), 0));
    EXPECT_EQ(ReadText(dir / "words.stemmed"), "connect\r\nhop\r\n\r\n");
    // In the second row the blanks around "Caresses" go too; the third has no field 2 and is
    // copied as it is.
    EXPECT_TRUE(stemmer->Stem("table.csv", path.c_str(), 2));
    EXPECT_EQ(ReadText(dir / "table.stemmed"), "|1|poni\r\n|2|caress\r\n|3\r\n");

    // A missing file writes nothing; a stemmed file is not stemmed onto itself.
    EXPECT_FALSE(stemmer->Stem("missing.txt", path.c_str(), 0));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.stemmed"));
    EXPECT_FALSE(stemmer->Stem("words.stemmed", path.c_str(), 0));
    // The earlier output must survive the refused call intact, since input and output would be the
    // same file.
    EXPECT_EQ(ReadText(dir / "words.stemmed"), "connect\r\nhop\r\n\r\n");
}

}  // namespace
