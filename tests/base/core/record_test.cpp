/*
 * Checks CRecord, a text whose first character is the delimiter of the fields after it; fields
 * count from 1, or from -1 backwards from the last. Most tests build a record, apply one operation
 * and compare the text, the fields, the error and the dirty flag, and a refused change must leave
 * the record as it was. A template is a second text of the same form that holds the field names,
 * so changes by name have to keep both in step. For splitting and for name lookup the tests carry
 * a slow reference of their own and compare the class with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/block.h"
#include "base/core/record.h"
#include "base/core/strings.h"

namespace {

// Asks for the fields from 1 up to Number(), so a wrong count shows as well as a wrong field. A
// record without text gives an empty list, while one holding just its delimiter gives a single
// empty field.
std::vector<std::string> fields(const CRecord& r) {
    std::vector<std::string> out;
    for (int16_t n = 1; n <= r.Number(); ++n) out.push_back(r.GetField(n));
    return out;
}

using Fields = std::vector<std::string>;

TEST(Record, FieldsUnderBothQuoteRules) {
    // Quotes stay part of the field they protect. With them on, "|a|'b|c'|d" has three fields, and
    // with them off the delimiter inside counts and makes four. A delimiter at the very end opens
    // one more, empty field.
    const struct {
        const char* text;
        bool quotes;
        Fields expect;
    } cases[] = {
        {"|red|green|", true, {"red", "green", ""}},
        {"|a|'b|c'|d", true, {"a", "'b|c'", "d"}},
        {"|a|'b|c'|d", false, {"a", "'b", "c'", "d"}},
        {"|\"x|y\"|`p|q`", true, {"\"x|y\"", "`p|q`"}},
        // A quote that is the delimiter is not special; the others still are.
        {"'a'b\"c'd\"", true, {"a", "b\"c'd\""}},
        // A backslash keeps a quote from closing, for counting and for reading alike.
        {"|'a\\'|b'|c", true, {"'a\\'|b'", "c"}},
        // An open quote runs to the end of the text.
        {"|it's|x|y", true, {"it's|x|y"}},
        {"|it's|x|y", false, {"it's", "x", "y"}},
        {"", true, {}},
        {"|", true, {""}},
    };
    for (const auto& c : cases) {
        CRecord r(c.text);
        r.SetQuotes(c.quotes);
        EXPECT_EQ(fields(r), c.expect) << c.text << " quotes " << c.quotes;
        EXPECT_EQ(r.Number(), int16_t(c.expect.size())) << c.text;
    }
}

TEST(Record, NoQuotesSplitsQuotedPartsAndCountFollows) {
    CRecord r(";a;'b;c'");
    // A new record starts with quotes on, so 'b;c' is one field. The count is taken before the
    // switch as well, since a count kept from then would be wrong afterwards: it has to go from 2
    // to 3.
    EXPECT_EQ(r.Count(), 2);
    r.NoQuotes();
    EXPECT_FALSE(r.Quotes());
    EXPECT_EQ(r.Count(), 3);
    EXPECT_EQ(fields(r), (Fields{"a", "'b", "c'"}));
}

// A record finds its delimiters once and finds them again after every change: a field read
// before a change must not leave the old places behind.
TEST(Record, FieldsAfterEveryKindOfChange) {
    const std::string longText = "|first field|" + std::string(40, 'x') + "|a|b|c|d|e|f|g|h|i|last";
    const struct {
        const char* name;
        std::string text;
        // What the change returns is not looked at. Putting "a|z" into field 1 is refused, for
        // instance, and the expected fields are simply the old ones.
        std::function<void(CRecord&)> change;
        Fields expect;
    } cases[] = {
        {"read only",
         longText,
         [](CRecord&) {},
         {"first field", std::string(40, 'x'), "a", "b", "c", "d", "e", "f", "g", "h", "i",
          "last"}},
        {"put",
         "|aaaaaaaaaa|bbbbbbbbbb|c",
         [](CRecord& r) { r.PutField(1, "a|z"); },
         {"aaaaaaaaaa", "bbbbbbbbbb", "c"}},
        {"put shorter",
         "|aaaaaaaaaa|bbbbbbbbbb|c",
         [](CRecord& r) { r.PutField(2, "b"); },
         {"aaaaaaaaaa", "b", "c"}},
        {"insert", "|a|b|c", [](CRecord& r) { r.InsertField(2, "x"); }, {"a", "x", "b", "c"}},
        {"append", "|a|b", [](CRecord& r) { r.AppendField("c"); }, {"a", "b", "c"}},
        {"delete", "|a|b|c", [](CRecord& r) { r.DeleteField(1); }, {"b", "c"}},
        {"trim", "|  a  |b", [](CRecord& r) { r.TrimField(1, weBoth); }, {"a", "b"}},
        {"quotes off", "|'a|b'|c", [](CRecord& r) { r.SetQuotes(false); }, {"'a", "b'", "c"}},
        {"quotes on",
         "|'a|b'|c",
         [](CRecord& r) {
             // With quotes off the text has three fields, and reading the third makes the record
             // find all of their places. Once quotes are back there are two, so those places no
             // longer hold.
             r.SetQuotes(false);
             r.GetField(3);
             r.SetQuotes(true);
         },
         {"'a|b'", "c"}},
        {"new text", "|a|b", [](CRecord& r) { r.NewRecord("/x/y/z"); }, {"x", "y", "z"}},
        {"new text and delimiter", "|a|b", [](CRecord& r) { r.NewRecord("x,y", ","); }, {"x", "y"}},
        {"empty fields", "|a|b", [](CRecord& r) { r.NewRecord(int16_t(3), "#"); }, {"", "", ""}},
        {"copy",
         "|a|b",
         [](CRecord& r) {
             TPtr<CRecord> other = new CRecord("!p!q!r");
             r.NewRecord(other);
         },
         {"p", "q", "r"}},
        {"cleared by its template",
         "|a|b",
         [](CRecord& r) {
             // Clear makes as many empty fields as the template has names: three here, although
             // the record had two.
             r.SetTemplate("/n1/n2/n3");
             r.Clear();
         },
         {"", "", ""}},
        {"named field added", "|a", [](CRecord& r) { r.AppendField("", "v"); }, {"a", "v"}},
        {"from a block",
         "|a|b",
         [](CRecord& r) {
             // The source uses another delimiter, which travels inside the block as the first
             // character of its text.
             TPtr<CRecord> source = new CRecord("-1-2-3-4");
             TPtr<CBlock> block = new CBlock;
             source->ToBlock(block);
             r.BlockTo(block);
         },
         {"1", "2", "3", "4"}},
        {"cut to widths",
         "|a|b",
         [](CRecord& r) {
             // The sizes record gives the width of each field: two characters, then three, out of
             // "ABCDE".
             TPtr<CRecord> sizes = new CRecord("|2|3");
             r.NewRecord("ABCDE", sizes);
         },
         {"AB", "CDE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecord r(c.text.c_str());
        r.GetField(1);  // some delimiters found before the change
        c.change(r);
        EXPECT_EQ(fields(r), c.expect);
        // Counting from the end depends on the number of fields, so this catches a total left over
        // from before the change.
        EXPECT_EQ(r.GetField(-1), c.expect.back());
    }
}

// Delimiters are found eight characters at a time where there are no quotes; the quote rules
// hold wherever in a long text the quotes stand.
TEST(Record, QuotesAnywhereInLongTexts) {
    // Thirteen characters are more than one step of eight and no multiple of it, so the marks fall
    // at different places within a step. The cases also put a quote in as delimiter and a byte
    // above 127, which is negative where char is signed.
    const std::string pad(13, 'p');
    const struct {
        std::string text;
        Fields expect;
    } cases[] = {
        {"|" + pad + "|" + pad + "'x|y'|z", {pad, pad + "'x|y'", "z"}},
        {"|" + pad + "|" + pad + pad + "`a|b\\`|c`|" + pad, {pad, pad + pad + "`a|b\\`|c`", pad}},
        {"'" + pad + "'" + pad + "\"'\"'" + pad, {pad, pad + "\"'\"", pad}},
        {"|" + pad + "|" + pad + "|" + pad + "\"open|" + pad, {pad, pad, pad + "\"open|" + pad}},
        {"\xFE" + pad + "\xFE" + pad + "\xFE", {pad, pad, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CRecord r(c.text.c_str());
        EXPECT_EQ(fields(r), c.expect);
        r.SetQuotes(false);
        Fields plain;
        // With quotes off, plain searching for the delimiter gives the expected fields. The bound
        // includes the size itself: in a text of 29 characters ending in a delimiter, the last
        // round starts at 29 and adds the final empty field.
        for (size_t at = 1; at <= c.text.size();) {
            const size_t end = std::min(c.text.find(c.text[0], at), c.text.size());
            plain.push_back(c.text.substr(at, end - at));
            at = end + 1;
        }
        EXPECT_EQ(fields(r), plain);
    }
}

// Every field of texts of every length up to past three steps of the scan, with delimiters,
// quotes and backslashes anywhere (the delimiter a quote character too), against the rule taken
// one character at a time: a text's last few characters are scanned apart from the rest.
TEST(Record, FieldsOfEveryLengthFollowTheRule) {
    const auto byRule = [](const std::string& text, bool quotes) {
        Fields out;
        size_t at = 1;
        while (at <= text.size()) {
            size_t i = at;
            // The delimiter is tested before the quotes, so a quote character that serves as
            // delimiter separates fields here. Inside a different quote the loop below skips it
            // like any other character.
            while (i < text.size() && text[i] != text[0]) {
                const char c = text[i];
                if (quotes && (c == '"' || c == '\'' || c == '`')) {
                    // Moves to the closing quote. Only the one character before a quote decides
                    // whether it closes, so a quote after two backslashes stays open too. Without
                    // a closing quote, i ends at the size and the field takes the rest of the
                    // text.
                    for (++i; i < text.size() && !(text[i] == c && text[i - 1] != '\\'); ++i) {}
                    if (i >= text.size()) break;
                }
                ++i;
            }
            i = std::min(i, text.size());
            out.push_back(text.substr(at, i - at));
            at = i + 1;
        }
        return out;
    };
    const char alphabet[] = {'|', 'a', 'b', '"', '\'', '`', '\\', 'c', 'd', 'e', 'f', 'g'};
    // A fixed start value makes the same texts come up in every run, so a failure can be repeated.
    uint32_t seed = 11;
    for (size_t length = 1; length <= 52; ++length) {
        for (int round = 0; round < 30; ++round) {
            // One round in five uses a single quote as the delimiter.
            std::string text = round % 5 == 4 ? "'" : "|";
            // Mostly plain letters, so that long runs without a mark come up.
            for (size_t i = 1; i < length; ++i) {
                seed = seed * 1103515245u + 12345u;
                // The high half of the number is used because the low bits of such a generator
                // repeat after few steps. Of the forty picks, twelve come from the alphabet and
                // the rest give letters from h to o, which it does not contain.
                const uint32_t pick = (seed >> 16) % 40;
                text += pick < 12 ? alphabet[pick] : char('h' + pick % 8);
            }
            SCOPED_TRACE(text);
            const Fields quoted = byRule(text, true);
            // The loop goes one past the last field, which must read as empty text. RecordField
            // works on the bare text, so the same rule is checked here without a record, and the
            // record follows below.
            for (size_t n = 1; n <= quoted.size() + 1; ++n) {
                const std::string expect = n <= quoted.size() ? quoted[n - 1] : "";
                ASSERT_EQ(std::string(RecordField(text, int16_t(n))), expect);
            }
            CRecord r(text.c_str());
            ASSERT_EQ(fields(r), quoted);
            r.SetQuotes(false);
            ASSERT_EQ(fields(r), byRule(text, false));
        }
    }
}

TEST(Record, ReadingByPositionAndMissingFields) {
    CRecord r("|a|bb||dddd");
    EXPECT_EQ(r.GetField(-1), "dddd");
    EXPECT_EQ(r.GetField(-4), "a");
    EXPECT_EQ(r.GetField(-5), "");
    char buffer[8] = "junk";
    // The return value tells a missing field from an empty one, since both leave an empty buffer:
    // field 5 does not exist, field 3 does. The buffer is cleared even on failure, so its old
    // content cannot be taken for a field.
    EXPECT_FALSE(r.GetField(5, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(r.GetField(3, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(r.GetField(4, buffer, 3));  // cut to the buffer
    EXPECT_STREQ(buffer, "dd");
    int16_t begin = 0;
    int16_t end = 0;
    // Places are offsets into the text, with the first delimiter at 0, and the end is inclusive:
    // "bb" runs from 3 to 4. An empty field therefore ends one before it begins, here 5 and 6. A
    // missing field is marked by an end of -1, with the beginning at the text's length, 11.
    r.FindField(2, begin, end);
    EXPECT_EQ(begin, 3);
    EXPECT_EQ(end, 4);
    r.FindField(3, begin, end);
    EXPECT_EQ(end, begin - 1);
    r.FindField(9, begin, end);
    EXPECT_EQ(begin, 11);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(r.OfsField(4), 7);
    EXPECT_EQ(r.LenField(4), 4);
    EXPECT_TRUE(r.FieldEmpty(3));
    EXPECT_TRUE(r.FieldEmpty(7));
    EXPECT_FALSE(r.FieldEmpty(1));
    // Field numbers past the accepted limit read as missing instead of stopping.
    EXPECT_EQ(r.GetField(int16_t(maxNrFields + 1)), "");
    // Fields count from 1 forwards and from -1 backwards, so 0 names none and stops the program
    // instead of reading as missing.
    EXPECT_DEATH(r.GetField(int16_t(0)), "_iField");
}

// Reading changes nothing in a record, by position or by name, so that threads may read one
// record at once (the ThreadSanitizer pass sees any write a read makes).
TEST(Record, ThreadsReadOneRecordAtOnce) {
    const std::string text = "|" + std::string(30, 'a') + "|b|c|d|e|f|g|h|i|j|k|last";
    // The expected fields come from a separate record. Reading them from r would let it do its
    // first search before the threads start, and the test would miss writes made by that first
    // read.
    const Fields expect = fields(CRecord(text.c_str()));
    CRecord r(text.c_str());
    r.SetTemplate("|F1|F2|F3|F4|F5|F6|F7|F8|F9|F10|F11|F12");
    // The lists get their full size now because each thread holds a reference to its own; growing
    // the outer vector later would move them.
    std::vector<Fields> seen(4, Fields(expect.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&r, &got = seen[t], t] {
            // Each thread starts at another field, so that no one thread reads first throughout;
            // every other field is read by its name.
            for (size_t k = 0; k < got.size(); ++k) {
                // With twelve fields the four threads start at fields 1, 4, 7 and 10 and wrap
                // around, so each thread still reads all twelve.
                const size_t n = (k + t * 3) % got.size();
                // The lower-case f is deliberate: the template has F1 to F12, so the lookup by
                // name has to ignore case while threads share it.
                const std::string name = "f" + std::to_string(n + 1);
                got[n] = k % 2 ? r.GetField(name.c_str()) : r.GetField(int16_t(n + 1));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Fields& got : seen) EXPECT_EQ(got, expect);
}

TEST(Record, ConstructionForms) {
    // A delimiter given apart is put in front of the text. GetDelimStrD returns the text with that
    // first character, GetDelimStr without it.
    CRecord added("x|y", "|");
    EXPECT_EQ(added.GetDelimStrD(), "|x|y");
    EXPECT_EQ(added.GetDelimStr(), "x|y");
    EXPECT_EQ(added.ToString(), "x|y");
    EXPECT_EQ(added.Number(), 2);
    // A null text still gives a record, made of the delimiter alone. With a count in place of
    // text, the delimiter is repeated that many times, one for each empty field.
    EXPECT_EQ(CRecord(nullptr, ",").GetDelimStrD(), ",");
    CRecord empties(int16_t(3), ";");
    EXPECT_EQ(empties.GetDelimStrD(), ";;;");
    EXPECT_EQ(empties.GetDelimStr(), ";;");
    EXPECT_TRUE(empties.Empty());

    CRecord r;
    EXPECT_EQ(r.Number(), 0);
    EXPECT_TRUE(r.Empty());
    EXPECT_TRUE(r.NewRecord(""));
    // Remaking a record from an empty text stores a single blank, which is a delimiter with one
    // empty field after it. Building one from "" gives no fields at all.
    EXPECT_EQ(r.GetDelimStrD(), " ");
    EXPECT_EQ(r.Number(), 1);
    r.SetTemplate("|t");
    CRecord copy(TPtr<CRecord>(new CRecord("|a|b")));
    EXPECT_EQ(copy.GetDelimStrD(), "|a|b");
    r.NewRecord(TPtr<CRecord>(new CRecord("x", "/")));
    EXPECT_EQ(r.GetDelimStr(), "x");
    // Remaking from another record takes over its template too. The source has none, so the one
    // set above is gone.
    EXPECT_EQ(r.GetTemplatePtr(), nullptr);
    EXPECT_FALSE(r.IsDirty());
    // A record can be remade from its own text.
    CRecord again("|a|b");
    // The argument points into the record's own text, so the new text must not be written over it
    // before it has been read. The old delimiter stays as ordinary content behind the new one, and
    // the second call then drops the semicolon again.
    EXPECT_TRUE(again.NewRecord(again.GetDelimStrDPtr(), ";"));
    EXPECT_EQ(again.GetDelimStrD(), ";|a|b");
    EXPECT_TRUE(again.NewRecord(again.GetDelimStrPtr()));
    EXPECT_EQ(again.GetDelimStrD(), "|a|b");
}

TEST(Record, TextsOverTheLimitAreRefused) {
    // The limit counts the delimiter: one character and maxSizeRecord - 1 more just fit, and a
    // single one beyond is refused.
    const std::string longest = "|" + std::string(maxSizeRecord - 1, 'a');
    const std::string tooLong = longest + "a";
    CRecord fits(longest.c_str());
    EXPECT_EQ(fits.Number(), 1);
    CRecord refused(tooLong.c_str());
    // A constructor cannot return false, so a refused text shows as a record without fields and
    // with its error set.
    EXPECT_EQ(refused.Number(), 0);
    EXPECT_EQ(refused.Error(), errRecordTooLong);

    CRecord r("|keep");
    EXPECT_FALSE(r.NewRecord(tooLong.c_str()));
    EXPECT_EQ(r.Error(), errRecordTooLong);
    EXPECT_FALSE(r.NewRecord(tooLong.c_str(), "|"));
    EXPECT_FALSE(r.NewRecord(int16_t(maxNrFields + 1), "|"));
    EXPECT_FALSE(r.SetTemplate(tooLong.c_str()));
    EXPECT_EQ(r.GetDelimStrD(), "|keep");

    // "|keep" needs six bytes with its end mark. The whole text is refused with an empty buffer
    // when it does not fit, whereas GetField cuts a field to size.
    char small[5];
    EXPECT_FALSE(r.GetDelimStrD(small, sizeof small));
    EXPECT_STREQ(small, "");
    char enough[6];
    EXPECT_TRUE(r.GetDelimStrD(enough, sizeof enough));
    EXPECT_STREQ(enough, "|keep");

    // Growth past the limit is refused too.
    CRecord big(longest.c_str());
    // The record is full at this point, so its field is first shortened to the longest value a
    // field accepts, which makes room for appends.
    big.PutField(1, std::string(maxSizeField - 1, 'b').c_str());
    const std::string before = big.GetDelimStrD();
    // Each accepted append adds a delimiter and maxSizeField - 1 characters, so the loop has to
    // end at the size limit.
    while (big.AppendField(std::string(maxSizeField - 1, 'c').c_str())) {}
    EXPECT_EQ(big.Error(), errRecordTooLong);
    EXPECT_LE(big.GetDelimStrD().size(), size_t(maxSizeRecord));
}

TEST(Record, PutField) {
    // A value is refused when it would read back differently or change its neighbours. "x|y" would
    // split in two, and "Bob's" in the middle would open a quote that swallows the next field. In
    // the last place the same open quote does no harm, since nothing follows it.
    const struct {
        const char* text;
        int16_t n;
        const char* value;
        const char* expect;  // null: refused, the record unchanged
        uint32_t error;
    } cases[] = {
        {"|a|b|c", 2, "X", "|a|X|c", 0},
        {"|a|b|c", -1, "", "|a|b|", 0},
        {"|a|'b|b'|c", 2, "Y", "|a|Y|c", 0},
        {"|a|b|c", 2, "'x|y'", "|a|'x|y'|c", 0},
        {"|a|b|c", 2, "'x\\'|y'", "|a|'x\\'|y'|c", 0},
        {"|a|b|c", 3, "Bob's", "|a|b|Bob's", 0},
        {"|a|b|c", 2, "x|y", nullptr, errFieldQuoting},
        {"|a|b|c", 2, "Bob's", nullptr, errFieldQuoting},
        {"|a|b|c", 2, "\"'`|", nullptr, errFieldQuoting},
        {"|a|b|c", 2, "'open|", nullptr, errFieldQuoting},
        {"|a|b|c", 3, "'open|", "|a|b|'open|", 0},
        {"|a|b|c", 4, "X", nullptr, errNoField},
        {"|a|b|c", -4, "X", nullptr, errNoField},
        {"", 1, "X", nullptr, errNoField},
    };
    for (const auto& c : cases) {
        CRecord r(c.text);
        EXPECT_EQ(r.PutField(c.n, c.value), c.expect != nullptr) << c.text << " " << c.value;
        EXPECT_EQ(r.GetDelimStrD(), c.expect ? c.expect : c.text) << c.value;
        // The dirty flag must follow success only; a refused put leaves it unset.
        EXPECT_EQ(r.IsDirty(), c.expect != nullptr);
        if (c.expect) {
            EXPECT_EQ(r.GetField(c.n), c.value);
        } else {
            EXPECT_EQ(r.Error(), c.error) << c.value;
        }
    }
    // A quote left open in the last field would swallow a field appended after it.
    CRecord open("|a|'b");
    EXPECT_FALSE(open.AppendField("c"));
    EXPECT_EQ(open.Error(), errFieldQuoting);
    EXPECT_EQ(open.GetDelimStrD(), "|a|'b");

    CRecord r("|a|b");
    // Quotes no longer protect a delimiter after this, so 'x|y' is refused, and a lone quote is
    // harmless even ahead of another field.
    r.SetQuotes(false);
    EXPECT_FALSE(r.PutField(1, "'x|y'"));
    EXPECT_EQ(r.Error(), errFieldQuoting);
    EXPECT_TRUE(r.PutField(1, "Bob's"));
    EXPECT_EQ(fields(r), (Fields{"Bob's", "b"}));
    // The limit includes the end mark: a value of maxSizeField characters is too long, and one
    // character fewer fits.
    EXPECT_FALSE(r.PutField(1, std::string(maxSizeField, 'v').c_str()));
    EXPECT_EQ(r.Error(), errFieldTooLong);
    EXPECT_TRUE(r.PutField(1, std::string(maxSizeField - 1, 'v').c_str()));
}

// Every value over a small alphabet rich in delimiters, quotes and backslashes is either
// written so that it reads back unchanged with every other field intact, or refused with the
// record untouched.
TEST(Record, WritesNeverCorruptOtherFields) {
    const std::string alphabet = "a|'\"`\\ ";
    std::vector<std::string> values{""};
    for (size_t length = 1, from = 0; length <= 4; ++length) {
        // The range from `from` to `to` holds the values of the previous length, and each is
        // extended by every character of the alphabet. The end is fixed before the loop because
        // the list grows inside it. Seven characters and lengths 0 to 4 give 1 + 7 + 49 + 343 +
        // 2401 = 2801 values.
        const size_t to = values.size();
        for (size_t i = from; i < to; ++i) {
            for (char c : alphabet) values.push_back(values[i] + c);
        }
        from = to;
    }
    int accepted = 0;
    int refused = 0;
    // The second record ends in a quote left open.
    for (const char* text : {"|one|'t|w'|three", "|one|'t|w'|it's"}) {
        const Fields base = fields(CRecord(text));
        ASSERT_EQ(base.size(), 3u);
        for (const std::string& value : values) {
            for (int16_t n = 1; n <= 3; ++n) {
                // Each attempt starts from a fresh record, so an accepted value does not alter the
                // next case.
                CRecord put(text);
                if (put.PutField(n, value.c_str())) {
                    Fields expect = base;
                    expect[size_t(n - 1)] = value;
                    ASSERT_EQ(fields(put), expect) << "put " << value << " at " << n;
                    ++accepted;
                } else {
                    // With at most four characters, a value cannot meet a size limit, and field n
                    // exists, so quoting is the only reason left to refuse it.
                    ASSERT_EQ(put.Error(), errFieldQuoting);
                    ASSERT_EQ(fields(put), base);
                    ++refused;
                }
                CRecord insert(text);
                if (insert.InsertField(n, value.c_str())) {
                    Fields expect = base;
                    // An inserted value takes number n, and the field that had it moves up by one.
                    expect.insert(expect.begin() + (n - 1), value);
                    ASSERT_EQ(fields(insert), expect) << "insert " << value << " at " << n;
                } else {
                    ASSERT_EQ(fields(insert), base);
                }
            }
            CRecord append(text);
            if (append.AppendField(value.c_str())) {
                Fields expect = base;
                expect.push_back(value);
                ASSERT_EQ(fields(append), expect) << "append " << value;
            } else {
                ASSERT_EQ(fields(append), base);
            }
        }
    }
    // Both outcomes occur: plain values and balanced quotes go in, stray ones do not.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(Record, InsertAndDeleteFields) {
    // The new field takes the given place. One past the last is allowed and adds at the end, so
    // "|a|c" accepts 3 and refuses 4. With -1 it goes before the last field, not after it. A
    // record without text refuses even 1.
    const struct {
        const char* text;
        int16_t n;
        const char* expect;  // null: refused
    } inserts[] = {
        {"|a|c", 2, "|a|X|c"},  {"|a|c", 3, "|a|c|X"},   {"|a|c", 1, "|X|a|c"},
        {"|a|c", -1, "|a|X|c"}, {"|a||c", 2, "|a|X||c"}, {"|a|", 2, "|a|X|"},
        {"|a|c", 4, nullptr},   {"", 1, nullptr},
    };
    for (const auto& c : inserts) {
        CRecord r(c.text);
        EXPECT_EQ(r.InsertField(c.n, "X"), c.expect != nullptr) << c.text << " " << c.n;
        EXPECT_EQ(r.GetDelimStrD(), c.expect ? c.expect : c.text) << c.text << " " << c.n;
    }
    // A field goes together with the delimiter before it, so deleting the only field leaves no
    // text at all, not even a delimiter.
    const struct {
        const char* text;
        int16_t n;
        const char* expect;
    } deletes[] = {
        {"|a|b", 1, "|b"},         {"|a|b", -1, "|a"},   {"|", 1, ""},
        {"|a|'b|c'|d", 2, "|a|d"}, {"|a|b", 3, nullptr}, {"", 1, nullptr},
    };
    for (const auto& c : deletes) {
        CRecord r(c.text);
        EXPECT_EQ(r.DeleteField(c.n), c.expect != nullptr) << c.text << " " << c.n;
        EXPECT_EQ(r.GetDelimStrD(), c.expect ? c.expect : c.text);
        if (!c.expect) {
            EXPECT_EQ(r.Error(), errNoField);
        }
    }
    CRecord r;
    // Appending works on an empty record, unlike inserting. With no delimiter to go by, the record
    // takes the byte FE, and the second append reuses it.
    EXPECT_TRUE(r.AppendField("first"));
    EXPECT_EQ(r.GetDelimStrD(),
              "\xFE"
              "first");
    EXPECT_TRUE(r.AppendField("second"));
    EXPECT_EQ(fields(r), (Fields{"first", "second"}));
}

TEST(Record, NamedFieldsThroughATemplate) {
    CRecord r("|book|12|2001");
    r.SetTemplate("|Name|Size|Date");
    EXPECT_EQ(r.GetFieldNr("size"), 2);
    // A name must match as a whole, though in either case; 0 means not found, which no field
    // number can be.
    EXPECT_EQ(r.GetFieldNr("Nam"), 0);
    EXPECT_EQ(r.GetFieldNr(""), 0);
    EXPECT_EQ(r.GetFieldNr("date"), 3);
    EXPECT_EQ(r.GetFieldNr("size|DATE"), 2);  // a plain search across the names
    EXPECT_EQ(r.GetFieldName(2), "Size");
    // Three bytes leave room for two characters and the end mark, so the name is cut, and the call
    // still succeeds.
    char name[3];
    EXPECT_TRUE(r.GetFieldName(1, name, sizeof name));
    EXPECT_STREQ(name, "Na");
    EXPECT_EQ(r.GetField("SIZE"), "12");
    EXPECT_EQ(r.GetField("missing"), "");
    EXPECT_EQ(r.GetIntField("size"), 12);
    EXPECT_TRUE(r.PutField("date", "2024"));
    EXPECT_FALSE(r.PutField("nothing", "x"));
    EXPECT_EQ(r.Error(), errNoField);

    // The first name says which field to insert before; the second name goes into the template and
    // the value into the record at the same place. An empty first name adds at the end.
    EXPECT_TRUE(r.InsertField("Size", "Kind", "doc"));
    EXPECT_EQ(r.GetTemplate(), "|Name|Kind|Size|Date");
    EXPECT_EQ(r.GetDelimStrD(), "|book|doc|12|2024");
    EXPECT_TRUE(r.InsertField("", "Pages", 300));
    EXPECT_EQ(r.GetField("pages"), "300");
    // Names are unique without regard to case, so "kind" and "NOTE" are refused, and the texts
    // compared below show that neither part changed.
    EXPECT_FALSE(r.InsertField("", "kind", "again"));  // the name is already there
    EXPECT_FALSE(r.InsertField("absent", "New", "v"));
    EXPECT_TRUE(r.AppendField("Note", "n"));
    EXPECT_FALSE(r.AppendField("NOTE", "n"));
    EXPECT_EQ(r.GetTemplate(), "|Name|Kind|Size|Date|Pages|Note");
    EXPECT_EQ(r.GetDelimStrD(), "|book|doc|12|2024|300|n");

    EXPECT_TRUE(r.DeleteField("kind"));
    EXPECT_EQ(r.GetTemplate(), "|Name|Size|Date|Pages|Note");
    EXPECT_EQ(r.GetDelimStrD(), "|book|12|2024|300|n");
    EXPECT_FALSE(r.DeleteField("kind"));

    r.Clear();
    // Five names remain in the template, so clearing leaves five empty fields. It also resets the
    // dirty flag that the changes had set.
    EXPECT_EQ(r.GetDelimStrD(), "|||||");
    EXPECT_TRUE(r.Empty());
    EXPECT_FALSE(r.IsDirty());
}

// A field's number by name as the template's text gives it: the template with its delimiter
// added, upper-cased and searched for the delimiter, the upper-cased name and the delimiter.
int16_t fieldNrOfText(const std::string& names, const std::string& name) {
    // An empty name needs its own answer: two delimiters in a row, as in "||Size||", would
    // otherwise match it.
    if (names.empty() || name.empty()) return 0;
    const char d = names[0];
    // The added delimiter lets the last name be found like the others, with one on both sides.
    std::string all = names + d;
    std::string wanted = d + name + d;
    for (std::string* text : {&all, &wanted}) {
        for (char& c : *text) c = AsciiUpper(c);
    }
    const size_t at = all.find(wanted);
    // The number is one more than the delimiters before the match. In "|NAME|SIZE|DATE|" the text
    // "|SIZE|" is found at 5, one delimiter comes before it, and the answer is 2.
    return at == std::string::npos ? 0 : int16_t(1 + std::count(all.begin(), all.begin() + at, d));
}

// Lookups by name found through the names kept for each template give what a search of the
// template's text gives, for every template and after every change of it: case, missing and
// partial names, repeated and empty names, long names alike in their first eight characters,
// quotes (no part in names), UTF-8 bytes (no case) and names holding the delimiter.
TEST(Record, NamedFieldsFollowEveryTemplate) {
    const char* const names[] = {"size",
                                 "SIZE",
                                 "Size",
                                 "siz",
                                 "sizes",
                                 "",
                                 "name",
                                 "date",
                                 "a",
                                 "\"a",
                                 "b\"",
                                 "c",
                                 "x",
                                 "longfieldnametwo",
                                 "LONGFIELDNAMEONE",
                                 "longfieldname",
                                 "\u00e4bc",
                                 "\u00c4BC",
                                 "size|date",
                                 "|size",
                                 "size;"};
    // The expected numbers come from the template's text at the time of the call, so the same
    // check serves after every change without a list of its own.
    const auto expectAsText = [&](const CRecord& r) {
        for (const char* name : names) {
            EXPECT_EQ(r.GetFieldNr(name), fieldNrOfText(r.GetTemplate(), name))
                << r.GetTemplate() << " / " << name;
        }
    };
    const char* const templates[] = {
        "|Name|Size|Date",
        "|name|NAME|Size|size",
        "||Size||",
        "|\"a|b\"|c",
        "|LongFieldNameOne|LongFieldNameTwo",
        "|\u00c4bc|\u00e4bc",
        ";a;size;c",
        "|x",
    };
    for (const char* text : templates) {
        CRecord r("|1|2|3|4|5");
        r.SetTemplate(text);
        expectAsText(r);
    }
    // The same record, its template changed after lookups.
    TPtr<CRecord> held = new CRecord("|book|12|2001");
    CRecord& r = *held;
    r.SetTemplate("|Name|Size|Date");
    expectAsText(r);
    // Each change shifts numbers that were just looked up: this insert moves Size from 2 to 3, and
    // deleting "name" further down brings it back to 2.
    ASSERT_TRUE(r.InsertField("Size", "A", "x"));
    expectAsText(r);
    ASSERT_TRUE(r.AppendField("LongFieldNameTwo", "y"));
    expectAsText(r);
    ASSERT_TRUE(r.DeleteField("name"));
    expectAsText(r);
    EXPECT_EQ(r.GetFieldNr("size"), 2);
    // The copy is made while Size is field 2 and is used again below, after r has taken another
    // template.
    TPtr<CRecord> copy = new CRecord(held);
    expectAsText(*copy);
    TPtr<CBlock> block = new CBlock;
    CRecord other("|a|b|c");
    other.SetTemplate("|c|b|size");
    ASSERT_TRUE(other.ToBlock(block));
    ASSERT_TRUE(r.BlockTo(block));
    // The block brought its own template, "|c|b|size", so the same name now means field 3. An
    // answer kept from the old template would be 2.
    EXPECT_EQ(r.GetFieldNr("size"), 3);
    expectAsText(r);
    r.NewRecord(copy);
    EXPECT_EQ(r.GetFieldNr("size"), 2);
    expectAsText(r);
    // Removing the template must remove its names as well, so a lookup finds nothing until the
    // next one is set.
    r.SetTemplate(nullptr);
    EXPECT_EQ(r.GetFieldNr("size"), 0);
    r.SetTemplate("|SIZE");
    EXPECT_EQ(r.GetFieldNr("size"), 1);
}

// A field of plain digits is read at once; every field reads as the trimmed text read by
// IsNumber and StrToLong (DecToLong, cut to 16 bits, for the short form) reads it.
TEST(Record, NumbersReadAsTheirTrimmedTextReads) {
    // The values lie around the places where a quick digit reader could differ: nine digits
    // against ten, the 32-bit limit at 4294967295 and 4294967296, leading zeros, blanks, signs,
    // hexadecimal and a trailing L.
    const char* const values[] = {
        "12345",       "000000007", "999999999", "1234567890", "4294967295", "4294967296",
        "99999999999", " 12 ",      "0x1F",      "0X1f",       "-5",         "-010",
        "+5",          "12L",       "12l",       "",           "abc",        "1e3",
        "007 ",        "1 2",       "70000",     "65535",      "0"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        CRecord r(("|" + std::string(value) + "|x").c_str());
        r.SetTemplate("|n|x");
        const std::string trimmed = Trimmed(value);
        // Text that IsNumber turns down reads as 0 instead of the digits it may begin with.
        const bool number = IsNumber(trimmed.c_str());
        EXPECT_EQ(r.GetLongField(int16_t(1)), number ? StrToLong(trimmed.c_str()) : 0);
        EXPECT_EQ(r.GetLongField("N"), number ? StrToLong(trimmed.c_str()) : 0);
        // The short form keeps the low 16 bits, so "70000" gives 4464 here and 70000 above.
        EXPECT_EQ(r.GetIntField(int16_t(1)), number ? int16_t(DecToLong(trimmed.c_str())) : 0);
        EXPECT_EQ(r.GetIntField("n"), number ? int16_t(DecToLong(trimmed.c_str())) : 0);
    }
}

TEST(Record, NamedFieldsWithoutATemplate) {
    CRecord one("|v");
    EXPECT_TRUE(one.InsertField("", "New", "w"));
    // The template is made on the spot with the byte AD as its own delimiter. The field that was
    // there gets an empty name, which makes "New" the second name and matches it to the second
    // value.
    EXPECT_EQ(one.GetTemplate(),
              "\xAD\xAD"
              "New");
    EXPECT_EQ(one.GetDelimStrD(), "|v|w");
    EXPECT_EQ(one.GetField("new"), "w");
    EXPECT_FALSE(CRecord("|v").InsertField("other", "New", "w"));

    CRecord fresh;
    EXPECT_TRUE(fresh.AppendField("a", "1"));
    // With neither text nor template present, both are started with the byte FE.
    EXPECT_EQ(fresh.GetTemplate(),
              "\xFE"
              "a");
    EXPECT_EQ(fresh.GetDelimStrD(),
              "\xFE"
              "1");
    // The fields a record already has are kept; they just have no names.
    CRecord kept("|x|y");
    EXPECT_TRUE(kept.AppendField("z", "3"));
    EXPECT_EQ(kept.GetDelimStrD(), "|x|y|3");
    EXPECT_EQ(kept.GetField("z"), "3");

    // Names the template cannot carry are refused and change nothing.
    CRecord named("|1");
    named.SetTemplate("|a");
    EXPECT_FALSE(named.AppendField("b|c", "2"));
    // The delimiter in "b|c" would make two names for one value, and the template and record would
    // no longer line up.
    EXPECT_EQ(named.Error(), errFieldQuoting);
    EXPECT_EQ(named.GetTemplate(), "|a");
    EXPECT_EQ(named.GetDelimStrD(), "|1");
}

TEST(Record, TypedFields) {
    const struct {
        const char* field;
        // Here a number means a whole number: "1.5" is none, though it still reads as a double.
        // Blanks around the digits and a trailing L are accepted.
        bool number;
        int16_t asInt;
        int32_t asLong;
        double asDouble;
        bool asBool;
    } cases[] = {
        {"70000", true, 4464, 70000, 70000, false},
        // A double is read as a decimal number only: "0x10" gives its leading 0.
        {"0x10", true, 0, 16, 0, false},
        {" 12 ", true, 12, 12, 12, false},
        {"-7", true, -7, -7, -7, false},
        {"12L", true, 12, 12, 12, false},
        {"1.5", false, 0, 0, 1.5, false},
        {"abc", false, 0, 0, 0, false},
        {"", false, 0, 0, 0, false},
        {" TRUE ", false, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        CRecord r(("|" + std::string(c.field) + "|x").c_str());
        r.SetTemplate("|f|g");
        EXPECT_EQ(r.IsNumber(int16_t(1)), c.number) << c.field;
        EXPECT_EQ(r.GetIntField(int16_t(1)), c.asInt) << c.field;
        EXPECT_EQ(r.GetLongField(int16_t(1)), c.asLong) << c.field;
        EXPECT_DOUBLE_EQ(r.GetDoubleField(int16_t(1)), c.asDouble) << c.field;
        // Only the word true counts, in either case and with blanks around it; a number such as
        // 70000 reads as false.
        EXPECT_EQ(r.GetBoolField(int16_t(1)), c.asBool) << c.field;
        EXPECT_EQ(r.GetLongField("F"), c.asLong) << c.field;
        EXPECT_EQ(r.GetBoolField("f"), c.asBool) << c.field;
    }
    CRecord missing("|1");
    EXPECT_FALSE(missing.IsNumber(int16_t(2)));
    EXPECT_EQ(missing.GetLongField("nothing"), 0);

    CRecord r("|a|b|c");
    r.SetTemplate("|x|y|z");
    EXPECT_TRUE(r.PutBoolField(int16_t(1), true));
    EXPECT_TRUE(r.PutField(int16_t(2), int32_t(-5)));
    // The value 2 to the power 40, 1099511627776, does not fit in 32 bits and must be written
    // whole.
    EXPECT_TRUE(r.PutLLField(int16_t(3), int64_t(1) << 40));
    EXPECT_EQ(r.GetDelimStrD(), "|true|-5|1099511627776");
    EXPECT_TRUE(r.PutBoolField("X", false));
    // The smallest values give the longest texts, 11 characters for 32 bits and 20 for 64, and
    // have no positive counterpart to negate.
    EXPECT_TRUE(r.PutField("y", int32_t(INT32_MIN)));
    EXPECT_TRUE(r.PutLLField("z", INT64_MIN));
    EXPECT_EQ(r.GetDelimStrD(), "|false|-2147483648|-9223372036854775808");
    // The field holds "a", but that is its value: without a template no field has a name.
    CRecord untemplated("|a");
    EXPECT_FALSE(untemplated.PutLLField("a", 1));
    EXPECT_EQ(untemplated.Error(), errNoField);
}

TEST(Record, MatchingFields) {
    CRecord r("| abcab |ab|xAB");
    // Blanks at the ends are ignored in the field and in the value, and so is case. With weBoth
    // the whole field has to agree: "ab" does not match "abcab".
    const struct {
        int16_t n;
        const char* value;
        whichEnd mode;
        bool expect;
    } cases[] = {
        {1, "ab", weStart, true},  {1, "ab", weBoth, false},  {1, "ab", weEnd, false},
        {1, "CAB", weEnd, true},   {2, " AB ", weBoth, true}, {3, "ab", weEnd, true},
        {3, "ab", weStart, false}, {4, "ab", weStart, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.Match(c.n, c.value, c.mode), c.expect) << c.n << " " << c.value;
    }
    EXPECT_EQ(r.FindField("ab", weStart), 2);
    EXPECT_EQ(r.FindField("ab", weEnd), 3);
    // Since fields count from 1, a result of 0 can stand for none found.
    EXPECT_EQ(r.FindField("zz", weBoth), 0);

    CList list;
    list.Insert(new CRecord("|a|Red"), atTail);
    list.Insert(new CRecord("|b|green"), atTail);
    // The key names a field number and a value, and the list compares that field in each record.
    // Case is ignored but the whole field must agree, so "gree" does not find "green".
    RecordKey key{2, "GREEN"};
    ASSERT_TRUE(list.FindFirst(&key));
    EXPECT_EQ(list.Where(), 2);
    key = {2, "gree"};
    EXPECT_FALSE(list.FindFirst(&key));
}

TEST(Record, TrimmingFields) {
    CRecord r("|  a  | b|c ");
    // The result is the field's new length: with its two leading blanks gone, "a  " has three
    // characters. The blanks at the other end stay until weBoth is used.
    EXPECT_EQ(r.TrimField(1, weStart), 3);
    EXPECT_EQ(r.GetField(1), "a  ");
    EXPECT_TRUE(r.IsDirty());
    r.TrimAll(weBoth);
    EXPECT_EQ(r.GetDelimStrD(), "|a|b|c");
}

TEST(Record, FixedWidthCuts) {
    // Each slice is trimmed after the cut: widths 3, 3 and 5 turn "ab  cd x" into ab, cd and x. A
    // size that is itself a record, such as /1/2, cuts its slice again and keeps that inner
    // delimiter, giving /C/DE. When the text runs out, the remaining fields are short or empty,
    // and the result counts only the characters used, 3 for "ABC".
    const struct {
        const char* text;
        const char* sizes;
        int16_t consumed;
        Fields expect;
    } cases[] = {
        {"ABCDEFGH", "|2|3|3", 8, {"AB", "CDE", "FGH"}},
        {"ABCDEFGH", "|2|/1/2|3", 8, {"AB", "/C/DE", "FGH"}},
        {"ab  cd x", ",3,3,5", 8, {"ab", "cd", "x"}},
        {"ABC", "|2|5|4", 3, {"AB", "C", ""}},
    };
    for (const auto& c : cases) {
        CRecord r;
        EXPECT_EQ(r.NewRecord(c.text, TPtr<CRecord>(new CRecord(c.sizes))), c.consumed) << c.sizes;
        EXPECT_EQ(fields(r), c.expect) << c.sizes;
        // The new record takes its delimiter from the sizes.
        EXPECT_EQ(r.GetDelimiter(), c.sizes[0]);
        CRecord built(c.text, TPtr<CRecord>(new CRecord(c.sizes)));
        EXPECT_EQ(built.GetDelimStrD(), r.GetDelimStrD());
    }
    const struct {
        std::string text;
        const char* sizes;
        uint32_t error;
    } refusals[] = {
        {"ABCD", "|2|1024", errFieldTooLong},
        {"ABCD", "|2|-1", errFieldTooLong},
        {"A|BCD", "|3|2", errFieldQuoting},
        {std::string(maxSizeRecord + 1, 'x'), "|2", errRecordTooLong},
    };
    for (const auto& c : refusals) {
        CRecord r("|kept");
        // A refusal returns -1, which differs from the 0 or more characters a successful cut uses.
        // "A|BCD" fails because its first three characters contain the delimiter, so the field
        // would split.
        EXPECT_EQ(r.NewRecord(c.text.c_str(), TPtr<CRecord>(new CRecord(c.sizes))), -1) << c.sizes;
        EXPECT_EQ(r.Error(), c.error) << c.sizes;
        EXPECT_EQ(r.GetDelimStrD(), "|kept");
    }
}

TEST(Record, BlockFormRoundTrip) {
    CRecord r("|a|b");
    r.SetTemplate("|x|y");
    // The block holds the template and then the text, each with an end mark: 4 + 1 and 4 + 1 make
    // 10.
    EXPECT_EQ(r.BookSize(), 10);
    TPtr<CBlock> block = new CBlock;
    ASSERT_TRUE(r.ToBlock(block));
    EXPECT_EQ(block->GetSize(), 10u);
    CRecord back;
    ASSERT_TRUE(back.BlockTo(block));
    EXPECT_EQ(back.GetTemplate(), "|x|y");
    EXPECT_EQ(back.GetDelimStrD(), "|a|b");
    // Reading from a block counts as a change, so the record is dirty although nothing was put
    // into it.
    EXPECT_TRUE(back.IsDirty());

    // An empty piece leaves the old part in place.
    TPtr<CBlock> textOnly = new CBlock(std::string("\0|n\0", 4).c_str(), 4);
    ASSERT_TRUE(back.BlockTo(textOnly));
    EXPECT_EQ(back.GetTemplate(), "|x|y");
    EXPECT_EQ(back.GetDelimStrD(), "|n");

    // A block whose pieces do not end inside it is refused.
    TPtr<CBlock> damaged = new CBlock("|t\0|r", 5);
    EXPECT_FALSE(back.BlockTo(damaged));
    EXPECT_EQ(back.GetDelimStrD(), "|n");
    // Both calls accept a general object, so one that is not a block has to be turned down.
    EXPECT_FALSE(back.BlockTo(TPtr<CAtom>(new CItem)));
    EXPECT_FALSE(back.ToBlock(TPtr<CAtom>(new CItem)));
}

}  // namespace
