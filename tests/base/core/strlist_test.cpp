/*
 * Exercises the string list and its items with googletest, from sorted insertion and searches to
 * records, sub-list paths, blocks and files. Two helpers build lists from plain texts and a third
 * reads a list back as a vector, so most checks compare whole contents at once. Sorted insertion
 * is also run side by side with a simple model that walks from the head, and lines and cursor are
 * compared step by step. Many calls act on the cursor line or move the cursor, so the order of
 * statements within a test matters. The file tests share a fixture that supplies a scratch
 * directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "tests/support/scratch.h"

namespace {

// Walks the sibling links from the head instead of stepping the list's cursor. Tests check Where()
// right after calling this, so the walk must leave the cursor where the tested operation put it.
std::vector<std::string> lines(CStrList& list) {
    std::vector<std::string> out;
    for (TPtr<CItem> p = list.GetHeadItem(); p; p = p->NextSibItem())
        out.push_back(tlCast<CStrItem>(p)->GetString());
    return out;
}

// Appends at the tail, so the texts keep their given order whatever the sort order is. The
// insertions leave the cursor on the last line, which is why tests that need another line move it
// first.
TPtr<CStrList> strListOf(const std::vector<std::string>& texts) {
    TPtr<CStrList> list = new CStrList;
    for (const auto& t : texts) list->StrInsert(t.c_str(), atTail);
    return list;
}

// Sets no sort order, so it relies on the default of a fresh list: ascending, whole line, ignoring
// case.
TPtr<CStrList> sorted(const std::vector<std::string>& texts, AtWhere where = atSorted) {
    TPtr<CStrList> list = new CStrList;
    for (const auto& t : texts) list->StrInsert(t.c_str(), where);
    return list;
}

using Lines = std::vector<std::string>;

// ---- items ----

TEST(StrItem, CopiesCompareAndSize) {
    TPtr<CStrItem> a = new CStrItem("abc");
    TPtr<CStrItem> copy = a->CopyItem();
    a->SetString("changed");
    EXPECT_EQ(copy->GetString(), "abc");
    // A null text is no change at all, not an empty text: the item keeps "changed".
    a->SetString(nullptr);
    EXPECT_EQ(a->GetString(), "changed");
    // Three characters and one more byte give 4.
    EXPECT_EQ(copy->BookSize(), 4);
    EXPECT_EQ(CStrItem().GetString(), "");

    TPtr<CItem> same = new CStrItem("abc");
    TPtr<CItem> other = new CStrItem("ABC");
    // Items compare with case, unlike unique insertion, which takes "B" and "b" as the same line.
    EXPECT_TRUE(*copy == same);
    EXPECT_FALSE(*copy != same);
    EXPECT_FALSE(*copy == other);
    EXPECT_TRUE(*copy != other);
    // Against a null pointer both operators answer false, so != is not simply the negation of ==
    // and neither can be rewritten in terms of the other.
    EXPECT_FALSE(*copy == TPtr<CItem>());
    EXPECT_FALSE(*copy != TPtr<CItem>());
}

// ---- sorted insertion ----

TEST(StrList, SortedInsertion) {
    TPtr<CStrList> list = sorted({"b", "a", "c"});
    EXPECT_EQ(lines(*list), (Lines{"a", "b", "c"}));
    // Returns true although nothing is added: finding an equal line counts as success, so the
    // result does not tell whether the list grew.
    EXPECT_TRUE(list->StrInsert("B", atSortedUnique));
    EXPECT_EQ(lines(*list), (Lines{"a", "b", "c"}));
    EXPECT_EQ(list->StrItem(), "b");  // the cursor stays on the equal line
    // Without the unique rule an equal line goes after those already there, so "B" lands behind
    // "b" and equal lines keep the order of their insertion.
    list->StrInsert("B", atSorted);
    EXPECT_EQ(lines(*list), (Lines{"a", "b", "B", "c"}));
    EXPECT_EQ(list->StrItem(), "B");
}

// Each row sets an order on an empty list and then inserts its lines one by one. Ties show the
// insertion order: by length, "abc", "ab", "xy", "a", "q" gives "a" before "q" and "ab" before
// "xy", because texts of one length are not compared further. An empty key and a null key both
// sort by the whole line.
TEST(StrList, SortOrders) {
    const struct {
        bool descending, byLength, ignoreCase;
        const char* key;
        Lines in, out;
    } cases[] = {
        {true, false, false, "", {"b", "A", "c", "a"}, {"c", "b", "a", "A"}},
        {true, false, true, "", {"b", "A", "c"}, {"c", "b", "A"}},
        {false, true, false, "", {"abc", "ab", "xy", "a", "q"}, {"a", "q", "ab", "xy", "abc"}},
        // Case is ignored by lowering, so '_' sorts before letters.
        {false, false, true, nullptr, {"a", "_", "B"}, {"_", "a", "B"}},
        // Field 2 first, field 1 only among equal field 2.
        {false, false, true, "21", {"|1|b", "|2|a", "|0|a"}, {"|0|a", "|2|a", "|1|b"}},
        // Fields a record cannot have compare as empty texts.
        {false, false, true, "0", {"|b", "|a"}, {"|b", "|a"}},
    };
    for (const auto& c : cases) {
        CStrList list;
        // Set before the insertions because a sort order governs later insertions; it does not
        // rearrange lines that are already in the list.
        list.SortSpec(c.descending, c.byLength, c.ignoreCase, c.key);
        for (const auto& t : c.in) list.StrInsert(t.c_str(), atSorted);
        EXPECT_EQ(lines(list), c.out) << c.in.front() << " key " << (c.key ? c.key : "null");
    }
}

// Lists from a few lines on find the place of a sorted line through an index of their lines.
// The walk from the head that it stands in for is modelled here, and the list must give the
// same lines and the same cursor whatever was done to it in between.
struct WalkModel {
    Lines lines;
    // Counts from 1 like Where(), with 0 for an empty list.
    int32_t cursor = 0;
    // These must match a fresh CStrList, since most cases insert lines before any order step or
    // without one.
    bool descending = false, byLength = false, ignoreCase = true;

    // Strictly smaller under the current order. By length, "ab" and "xy" give 0, and since
    // descending only turns the sign test round, neither is smaller in either direction. That
    // strictness is what puts equal lines behind one another in insertSorted.
    bool smaller(const std::string& text, const std::string& line) const {
        int order = 0;
        if (byLength) {
            order = text.size() < line.size() ? -1 : text.size() > line.size() ? 1 : 0;
        } else {
            order = ignoreCase ? CompareNoCase(text.c_str(), line.c_str())
                               : std::strcmp(text.c_str(), line.c_str());
        }
        return descending ? order > 0 : order < 0;
    }
    // Stops at the first line the text is smaller than, so {"a", "c"} with "b" passes "a", stops
    // at index 1 and leaves the cursor at 2. In a list out of order this is not the place a binary
    // search would give, and the list has to agree with the walk.
    void insertSorted(const std::string& text, bool unique) {
        size_t at = 0;
        for (; at < lines.size(); ++at) {
            // Ignores case whatever the sort order is, and is tested before the stop, so equal
            // lines are found only up to the stopping place. With {"b", "a"} a unique "a" stops at
            // "b" and is inserted in front, although an "a" follows.
            if (unique && CompareNoCase(text.c_str(), lines[at].c_str()) == 0) {
                cursor = int32_t(at + 1);
                return;
            }
            if (smaller(text, lines[at])) break;
        }
        lines.insert(lines.begin() + std::ptrdiff_t(at), text);
        cursor = int32_t(at + 1);
    }
    void remove(int32_t n) {
        lines.erase(lines.begin() + (n - 1));
        cursor = lines.empty() ? 0 : std::min(n, int32_t(lines.size()));
    }
};

enum class Step { sorted, unique, head, tail, remove, replace, setItem, order, fill };

// The meaning of the fields depends on the step: n is a position for remove, replace and setItem
// but a count for fill, and text holds flag letters for order. Fill and remove ignore the text.
struct Action {
    Step step;
    std::string text;
    int32_t n = 0;
};

// Does one step to the list and to the model, so both must have been in the same state before.
// Positions are not checked here: a step with n outside the list would index outside the model's
// lines.
void apply(CStrList& list, WalkModel& model, const Action& a) {
    switch (a.step) {
        case Step::sorted:
        case Step::unique:
            list.StrInsert(a.text.c_str(), a.step == Step::unique ? atSortedUnique : atSorted);
            model.insertSorted(a.text, a.step == Step::unique);
            break;
        case Step::head:
        case Step::tail:
            list.StrInsert(a.text.c_str(), a.step == Step::head ? atHead : atTail);
            model.lines.insert(a.step == Step::head ? model.lines.begin() : model.lines.end(),
                               a.text);
            model.cursor = a.step == Step::head ? 1 : int32_t(model.lines.size());
            break;
        case Step::remove:
            // Remove works on the cursor line, so the cursor has to be placed first. With atAfter
            // it then goes to the following line, as the model's remove expects.
            list.GotoItem(a.n);
            list.Remove(atAfter, true);
            model.remove(a.n);
            break;
        case Step::replace:
        case Step::setItem:
            list.GotoItem(a.n);
            if (a.step == Step::replace) {
                list.StrReplace(a.text.c_str());
            } else {
                // Changes the text behind the list's back, without any of the list's own methods.
                // Later sorted insertions must still see the new text, which fails if the list
                // trusts what it noted about the old one.
                tlCast<CStrItem>(list.Item())->SetString(a.text.c_str());
            }
            // The line stays where it is even if its new text no longer fits the order, so later
            // sorted insertions may meet an unsorted list.
            model.lines[size_t(a.n - 1)] = a.text;
            model.cursor = a.n;
            break;
        case Step::order:
            // The text names the sort order: d descending, l by length, c case counts.
            model.descending = a.text.find('d') != std::string::npos;
            model.byLength = a.text.find('l') != std::string::npos;
            model.ignoreCase = a.text.find('c') == std::string::npos;
            // The model's lines are left as they are here, so the list must not sort itself again
            // either. The empty key makes whole lines count, as in the model.
            list.SortSpec(model.descending, model.byLength, model.ignoreCase, "");
            break;
        case Step::fill:
            // n lines of a few letters, many equal ignoring case.
            for (int32_t i = 0; i < a.n; ++i) {
                std::string text;
                // Builds a repeatable text of one to five letters. For i = 1, k starts at 7 % 5 =
                // 2 and the letters are 'D', 'c' and 'B', giving "DcB". The length depends on i
                // modulo 5 and the letters on i modulo 6, so the texts repeat after 30 lines, and
                // longer fills hold equal lines.
                for (int32_t k = i * 7 % 5; k >= 0; --k)
                    text += char((k % 2 ? 'a' : 'A') + (i * 13 + k) % 6);
                // Goes through the sorted step again, so list and model grow together, line by
                // line, under the order in force.
                apply(list, model, {Step::sorted, text});
            }
            break;
    }
}

TEST(StrList, SortedInsertionKeepsTheWalksPlaceAndCursor) {
    const struct {
        const char* name;
        std::vector<Action> actions;
    } cases[] = {
        {"sorted and unique",
         {{Step::fill, "", 60},
          {Step::unique, "ab"},
          {Step::unique, "AB"},
          {Step::unique, "zz"},
          {Step::sorted, "ab"},
          {Step::unique, ""},
          {Step::sorted, ""}}},
        {"removals keep the order",
         {{Step::fill, "", 40},
          {Step::remove, "", 1},
          {Step::remove, "", 20},
          {Step::remove, "", 38},
          {Step::sorted, "Bc"},
          {Step::unique, "b"}}},
        {"lines out of order are walked",
         {{Step::fill, "", 30},
          {Step::head, "zzz"},
          {Step::sorted, "B"},
          {Step::tail, "a"},
          {Step::sorted, "c"},
          {Step::remove, "", 1},
          {Step::sorted, "D"},
          {Step::remove, "", 32},
          {Step::sorted, "aa"},
          {Step::unique, "AA"}}},
        {"a replaced line is seen",
         {{Step::fill, "", 30},
          {Step::replace, "zzzz", 3},
          {Step::sorted, "b"},
          {Step::replace, "a", 3},
          {Step::sorted, "bb"}}},
        {"a line changed through its item is seen",
         {{Step::fill, "", 30},
          {Step::setItem, "zzzz", 2},
          {Step::sorted, "c"},
          {Step::setItem, "A", 2},
          {Step::sorted, "cc"},
          {Step::unique, "a"}}},
        {"a new sort order is seen",
         {{Step::fill, "", 30},
          {Step::order, "d"},
          {Step::sorted, "b"},
          {Step::order, "l"},
          {Step::sorted, "bbb"},
          {Step::fill, "", 20},
          {Step::order, "c"},
          {Step::fill, "", 20},
          {Step::unique, "B"},
          {Step::unique, "b"},
          {Step::order, "dc"},
          {Step::fill, "", 20},
          {Step::unique, "A"}}},
        {"unique under other orders",
         {{Step::order, "l"},
          {Step::fill, "", 40},
          {Step::unique, "ab"},
          {Step::unique, "ABC"},
          {Step::order, "c"},
          {Step::fill, "", 40},
          {Step::unique, "A"},
          {Step::unique, "ab"}}},
        {"grows past many chunks", {{Step::fill, "", 1500}, {Step::unique, "ab"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStrList list;
        WalkModel model;
        for (const Action& a : c.actions) {
            apply(list, model, a);
            // Checked after each action and not just at the end, so a failure names the step that
            // caused it. ASSERT leaves the test there, as further steps would start from states
            // that already differ.
            ASSERT_EQ(lines(list), model.lines) << "after " << int(a.step) << " " << a.text;
            ASSERT_EQ(list.Where(), model.cursor) << "after " << int(a.step) << " " << a.text;
        }
    }
}

// A line keeps telling only the list it is in of changes to its text.
TEST(StrList, LinesMovedBetweenIndexedListsStayInStep) {
    CStrList from;
    CStrList to;
    WalkModel fromModel;
    WalkModel toModel;
    apply(from, fromModel, {Step::fill, "", 40});
    apply(to, toModel, {Step::fill, "", 40});
    from.GotoItem(5);
    // With false the removed item is handed back for further use, so the same object, not a copy,
    // can go into the other list.
    TPtr<CItem> moved = from.Remove(atAfter, false);
    fromModel.remove(5);
    to.GotoHead();
    to.Insert(moved, atBefore);
    // The line is added to the model by hand, without setting its cursor, which is why this test
    // compares lines and not cursors.
    toModel.lines.insert(toModel.lines.begin(), tlCast<CStrItem>(moved)->GetString());
    tlCast<CStrItem>(moved)->SetString("zzzz");
    toModel.lines.front() = "zzzz";
    for (const char* text : {"b", "Cc", "zz"}) {
        apply(from, fromModel, {Step::sorted, text});
        apply(to, toModel, {Step::sorted, text});
    }
    EXPECT_EQ(lines(from), fromModel.lines);
    EXPECT_EQ(lines(to), toModel.lines);

    // A line that outlives its list, or a list emptied at once, is no longer tied to it.
    TPtr<CStrItem> kept;
    {
        CStrList gone;
        WalkModel model;
        apply(gone, model, {Step::fill, "", 20});
        // The pointer keeps the item alive when the list is destroyed at the end of this block. An
        // item still holding on to its list would reach into a dead object at the SetString below.
        kept = tlCast<CStrItem>(gone.Item(3));
    }
    kept->SetString("still here");
    // Emptying at once must also drop whatever was kept for finding sorted places. The fill below
    // is compared with a new model, so leftovers of the old lines would show as misplaced lines.
    to.Flush();
    EXPECT_TRUE(to.IsEmpty());
    WalkModel empty;
    apply(to, empty, {Step::fill, "", 20});
    EXPECT_EQ(lines(to), empty.lines);
    EXPECT_EQ(kept->GetString(), "still here");
}

TEST(StrList, PlainPositionsAndListInsert) {
    TPtr<CStrList> list = strListOf({"a", "b"});
    list->GotoHead();
    list->StrInsert("x", atAfter);
    list->StrInsert("h", atHead);
    EXPECT_EQ(lines(*list), (Lines{"h", "a", "x", "b"}));

    TPtr<CStrList> other = strListOf({"1", "2", "3"});
    list->GotoItem(2);
    // The inserted lines keep their own order in front of "a", the cursor line; inserting them
    // singly at one fixed spot could turn them round.
    list->ListInsert(other, atBefore);
    EXPECT_EQ(lines(*list), (Lines{"h", "1", "2", "3", "a", "x", "b"}));

    TPtr<CStrList> self = strListOf({"p", "q"});
    // A list inserted into itself must stop after its original two lines instead of following its
    // own growing tail.
    self->ListInsert(self, atTail);
    EXPECT_EQ(lines(*self), (Lines{"p", "q", "p", "q"}));
    // Counts two more than the text for each of the four one-character lines, plus one for the
    // whole: 1 + 4 * 3 = 13.
    EXPECT_EQ(self->ListSize(), 1 + 4 * 3);
}

TEST(StrList, CopyTakesLinesAndOffsetNotSortOrder) {
    TPtr<CStrList> list = strListOf({"b", "a"});
    list->SortSpec(true, false, true, "");
    list->SetOffset(7);
    CStrList copy(list);
    EXPECT_EQ(lines(copy), (Lines{"b", "a"}));
    EXPECT_EQ(copy.GetOffset(), 7);
    // Shows which order the copy uses: descending would put "c" in front of "b", while the default
    // ascending walk passes both lines and appends it.
    copy.StrInsert("c", atSorted);
    EXPECT_EQ(lines(copy), (Lines{"b", "a", "c"}));
}

// ---- line access ----

TEST(StrList, LineAccess) {
    CStrList empty;
    EXPECT_EQ(empty.StrItemPtr(), nullptr);
    EXPECT_EQ(empty.StrItem(), "");
    EXPECT_EQ(empty.StrSize(), 0);
    char buffer[8] = "junk";
    // A failed read still writes an empty text, so the buffer's former content does not pass for
    // an answer.
    EXPECT_FALSE(empty.StrItem(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(empty.StrReplace("x"));

    TPtr<CStrList> list = strListOf({"first", "second line", "third"});
    // Asking for a line by number moves the cursor there, as the next check shows, so a read by
    // position is not free of side effects.
    EXPECT_EQ(list->StrItem(2), "second line");
    EXPECT_EQ(list->Where(), 2);
    // Negative numbers count from the end, -1 being the last line. Neither 0 nor a number past the
    // end names a line.
    EXPECT_STREQ(list->StrItemPtr(-1), "third");
    EXPECT_EQ(list->StrItemPtr(9), nullptr);
    EXPECT_EQ(list->StrItem(0), "");
    // Succeeds although the text is cut: eight bytes hold the seven characters "second " and the
    // terminating zero. The result tells that the line exists, not that it fitted.
    EXPECT_TRUE(list->StrItem(2, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "second ");
    EXPECT_FALSE(list->StrItem(4, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");

    list->GotoHead();
    // Cleared first, as building the list may have set it; otherwise the IsDirty check below would
    // prove nothing about the replacement.
    list->SetDirty(false);
    EXPECT_TRUE(list->StrReplace(nullptr));
    EXPECT_EQ(list->StrItem(), "first");
    EXPECT_TRUE(list->StrReplace("1st"));
    EXPECT_EQ(list->StrItem(1), "1st");
    EXPECT_TRUE(list->IsDirty());
    EXPECT_EQ(list->StrSize(), 3);
}

TEST(StrList, NextWord) {
    TPtr<CStrList> list = strListOf({"  hello world", "", "", "next one"});
    char word[16];
    list->GotoHead();
    // Leading blanks belong to the word. The call does not move on within the line either: the
    // next one reads the same word again and cuts it to the three characters that fit.
    EXPECT_TRUE(list->NextWord(word, sizeof word));
    EXPECT_STREQ(word, "  hello");
    char small[4];
    EXPECT_TRUE(list->NextWord(small, sizeof small));
    EXPECT_STREQ(small, "  h");
    list->GotoItem(2);
    EXPECT_TRUE(list->NextWord(word, sizeof word));  // moves to line 3, empty too
    EXPECT_STREQ(word, "");
    EXPECT_EQ(list->Where(), 3);
    EXPECT_TRUE(list->NextWord(word, sizeof word));
    EXPECT_STREQ(word, "next");
    EXPECT_EQ(list->Where(), 4);
    TPtr<CStrList> tail = strListOf({"x", ""});
    tail->GotoTail();
    EXPECT_FALSE(tail->NextWord(word, sizeof word));
    EXPECT_FALSE(CStrList().NextWord(word, sizeof word));
}

TEST(StrList, Records) {
    TPtr<CStrList> list = strListOf({"|a|b", "a,b,c", ""});
    list->GotoHead();
    // Without a given delimiter the line's first character serves as one, so "|a|b" has the fields
    // "a" and "b". With "," given, "a,b,c" needs no leading delimiter and has three.
    TPtr<CRecord> record = list->RecItem();
    EXPECT_EQ(record->Number(), 2);
    EXPECT_EQ(record->GetField(2), "b");

    list->GotoItem(2);
    record = list->RecItem(",");
    EXPECT_EQ(record->Number(), 3);
    EXPECT_EQ(record->GetField(3), "c");
    // An empty delimiter still yields a record, one without fields, so this form can be used
    // without a null check; the form that fills a given record returns false instead.
    EXPECT_EQ(list->RecItem("")->Number(), 0);

    TPtr<CRecord> into = new CRecord;
    EXPECT_TRUE(list->RecItem(1, into));
    EXPECT_EQ(into->GetField(1), "a");
    EXPECT_TRUE(list->RecItem(2, into, ","));
    EXPECT_EQ(into->GetField(2), "b");
    EXPECT_FALSE(list->RecItem(7, into));
    EXPECT_FALSE(list->RecItem(into, ""));
    list->GotoTail();
    EXPECT_EQ(list->RecItem()->Number(), 0);
    EXPECT_EQ(CStrList().RecItem()->Number(), 0);

    TPtr<CRecord> row = new CRecord("#x#y");
    list->GotoHead();
    // Replaces the cursor line, hence the GotoHead before it. The record is stored with its own
    // delimiter '#', whatever the other lines use.
    EXPECT_TRUE(list->RecReplace(row));
    EXPECT_TRUE(list->RecInsert(row, atTail));
    EXPECT_EQ(lines(*list), (Lines{"#x#y", "a,b,c", "", "#x#y"}));
    EXPECT_FALSE(list->RecInsert(TPtr<CRecord>(), atTail));
}

// ---- searches ----

TEST(StrList, SameLineSearchesGoOnInTheCursorLine) {
    const struct {
        bool sameLine;
        int32_t where, offset;
    } cases[] = {{false, 3, 2}, {true, 2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sameLine);
        TPtr<CStrList> list = strListOf({"x", "ab ab", "ab"});
        ASSERT_TRUE(list->FindFirstString("ab", false, mpWord));
        list->SetSameLine(c.sameLine);
        list->SetOffset(2);
        ASSERT_TRUE(list->FindNextString("ab", false, mpWord));
        EXPECT_EQ(list->Where(), c.where);
        EXPECT_EQ(list->GetOffset(), c.offset);
    }
    // Past the cursor line's last match the same-line search goes on in the next lines.
    TPtr<CStrList> list = strListOf({"ab ab", "x", "ab"});
    ASSERT_TRUE(list->FindFirstString("ab", false, mpWord));
    list->SetSameLine(true);
    list->SetOffset(5);
    ASSERT_TRUE(list->FindNextString("ab", false, mpWord));
    EXPECT_EQ(list->Where(), 3);
    EXPECT_EQ(list->GetOffset(), 2);
}

TEST(StrList, WrapFlag) {
    CStrList list;
    EXPECT_FALSE(list.GetWrap());
    list.SetWrap(true);
    EXPECT_TRUE(list.GetWrap());
    list.SetWrap(false);
    EXPECT_FALSE(list.GetWrap());
}

TEST(StrList, TextSearches) {
    TPtr<CStrList> list = strListOf({"xab", "ab ab", "abab ab", "A+B and AAB"});
    EXPECT_TRUE(list->FindFirstString("ab", false, mpWord));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_EQ(list->GetOffset(), 0);
    // Goes on inside the cursor line and leaves the offset at the match's start, 3. FindNextString
    // below moves to a later line and adds the length of the searched text to the start.
    EXPECT_TRUE(list->FindNextSubString("ab", false, mpWord));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_EQ(list->GetOffset(), 3);
    // Word mode looks at the line's own characters around an occurrence.
    EXPECT_TRUE(list->FindNextString("ab", false, mpWord));
    // In "abab ab" the matches at 0 and 2 touch other letters, so the word is the one at 5.
    EXPECT_EQ(list->Where(), 3);
    EXPECT_EQ(list->GetOffset(), 5 + 2);

    EXPECT_TRUE(list->FindFirstString("b", false, mpAnywhere));
    EXPECT_EQ(list->Where(), 1);
    EXPECT_EQ(list->GetOffset(), 2);
    EXPECT_FALSE(list->FindFirstString("ab", false, mpLine));
    EXPECT_TRUE(list->FindFirstString("ab ab", false, mpLine));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_FALSE(list->FindFirstString("AB AB", false, mpLine));
    EXPECT_TRUE(list->FindFirstString("AB AB", true, mpLine));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_TRUE(list->FindFirstString("aab", true, mpAnywhere));
    EXPECT_EQ(list->Where(), 4);
    EXPECT_EQ(list->GetOffset(), 8);

    // Any other mode searches anywhere.
    EXPECT_TRUE(list->FindFirstString("b a", false, matchPart(3)));
    EXPECT_EQ(list->Where(), 2);

    EXPECT_FALSE(list->FindFirstString("", false, mpAnywhere));
    EXPECT_FALSE(list->FindFirstString("zzz", false, mpAnywhere));
    EXPECT_EQ(list->Where(), 2);  // a failed search leaves the cursor
    EXPECT_FALSE(CStrList().FindFirstString("a", false, mpAnywhere));
}

TEST(StrList, SearchStartsAtTheOffsetOnlyInTheCursorLine) {
    TPtr<CStrList> list = strListOf({"xyzab", "ab"});
    list->GotoHead();
    // Offset 4 lies inside the "ab" at 3, so the cursor line has no match left. The next line is
    // searched from its start, not from 4.
    list->SetOffset(4);
    EXPECT_TRUE(list->FindString("ab", false, mpAnywhere));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_EQ(list->GetOffset(), 0);
    // An offset past the line's end is cut to it.
    list->GotoHead();
    list->SetOffset(40);
    EXPECT_TRUE(list->FindString("ab", false, mpAnywhere));
    EXPECT_EQ(list->Where(), 2);
}

TEST(StrList, PatternSearches) {
    TPtr<CStrList> list = strListOf({"none", "xaab", "literal a+b", "Route 66", "ROUTE 7"});
    EXPECT_TRUE(list->FindFirstString("a+b", false, mpRegX));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_EQ(list->GetOffset(), 1);
    ASSERT_TRUE(list->GetRegX());
    // The list keeps the pattern of its last search, and part 0 is the whole match.
    EXPECT_EQ(list->GetRegX()->SubString(0, "xaab"), "aab");
    // A line holding the pattern's own text matches too.
    EXPECT_TRUE(list->FindNextString("a+b", false, mpRegX));
    EXPECT_EQ(list->Where(), 3);
    EXPECT_EQ(list->GetOffset(), 8 + 3);

    // Ignoring case leaves the escapes alone: \d stays a digit.
    EXPECT_TRUE(list->FindFirstString("\\d+", true, mpRegX));
    EXPECT_EQ(list->Where(), 4);
    EXPECT_EQ(list->GetOffset(), 6);
    // The enclosing slashes are not part of the pattern. "Route 66" fails because a single digit
    // must end the line, so the match is "ROUTE 7".
    EXPECT_TRUE(list->FindFirstString("/route \\d$/", true, mpRegX));
    EXPECT_EQ(list->Where(), 5);
    EXPECT_FALSE(list->FindFirstString("/route \\d$/", false, mpRegX));

    // A pattern that does not compile still finds its literal text.
    TPtr<CStrList> brackets = strListOf({"a", "f(x"});
    EXPECT_TRUE(brackets->FindFirstString("f(", false, mpRegX));
    EXPECT_EQ(brackets->Where(), 2);
}

TEST(StrList, RecordSearches) {
    TPtr<CStrList> list = strListOf({"|a|bc", "|a|b", "|x|B", "", "|y|b"});
    EXPECT_TRUE(list->FindFirstRecord(2, "b", false, mpAnywhere));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_TRUE(list->FindNextRecord(2, "b", true, mpAnywhere));
    EXPECT_EQ(list->Where(), 3);
    EXPECT_TRUE(list->FindNextRecord(2, "b", false, mpAnywhere));
    EXPECT_EQ(list->Where(), 5);
    // A negative field number counts from the record's last field.
    EXPECT_TRUE(list->FindFirstRecord(-1, "bc", false, mpAnywhere));
    EXPECT_EQ(list->Where(), 1);
    list->GotoItem(2);
    EXPECT_TRUE(list->FindRecord(1, "Y", true, mpAnywhere));
    EXPECT_EQ(list->Where(), 5);
    // Fields a record cannot have never match.
    EXPECT_FALSE(list->FindFirstRecord(0, "a", false, mpAnywhere));
    EXPECT_FALSE(list->FindFirstRecord(300, "a", false, mpAnywhere));
    EXPECT_FALSE(list->FindFirstRecord(-300, "a", false, mpAnywhere));
}

// Ignoring case folds the letters a to z only: the characters 0x20 apart from one another
// that are not letters stay apart, in fields long enough to be compared in pieces too.
TEST(StrList, RecordSearchesIgnoringCaseFoldOnlyLetters) {
    // Sixteen characters with the critical ones spread among letters. The '-' after \xE1 also ends
    // the hex escape, which would swallow a following hex digit.
    const std::string field = "AbC~{xYz\xE1-kLm_[q";
    TPtr<CStrList> list = strListOf({"|" + field + "|v"});
    struct Case {
        const char* name;
        std::string key;
        bool found;
    };
    // Setting or clearing bit 0x20 blindly would make the false rows match: '~' is 0x7E and '^' is
    // 0x5E, just as '{' and '[' are 0x7B and 0x5B.
    const Case cases[] = {
        {"letters in either case", "aBc~{XyZ\xE1-KlM_[Q", true},
        {"tilde is not a caret", "ABC^{XYZ\xE1-KLM_[Q", false},
        {"brace is not a bracket", "ABC~[XYZ\xE1-KLM_[Q", false},
        {"bytes above 0x7F stay", "ABC~{XYZ\xC1-KLM_[Q", false},
        {"underscore is not 0x7F", "ABC~{XYZ\xE1-KLM\x7F[Q", false},
        {"bracket is not a brace", "ABC~{XYZ\xE1-KLM_{Q", false},
        {"a letter in the tail", "ABC~{XYZ\xE1-KLM_[R", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list->FindFirstRecord(1, c.key.c_str(), true, mpLine), c.found);
    }
    // The counterparts with case: the lowered key fails and the exact one matches, so the results
    // above come from the folding and not from the way the field is read.
    EXPECT_FALSE(list->FindFirstRecord(1, "abc~{xyz\xE1-klm_[q", false, mpLine));
    EXPECT_TRUE(list->FindFirstRecord(1, field.c_str(), false, mpLine));
}

TEST(StrList, LinesOfAnyLengthAreSearchedWithoutStopping) {
    std::string text(2500, 'x');
    text += " needle";
    const std::string record = "|" + std::string(5000, 'r') + "|needle";
    TPtr<CStrList> list = strListOf({record, text});
    EXPECT_TRUE(list->FindFirstString("NEEDLE", true, mpWord));
    EXPECT_EQ(list->Where(), 1);
    // One bar, 5000 letters and another bar come before the word: 1 + 5000 + 1 = 5002.
    EXPECT_EQ(list->GetOffset(), 5002);
    EXPECT_TRUE(list->FindNextString("ne+dle$", false, mpRegX));
    EXPECT_EQ(list->Where(), 2);
    // The word starts at 2501, and the 7 added is the length of the pattern "ne+dle$", not of the
    // six characters it matched.
    EXPECT_EQ(list->GetOffset(), 2501 + 7);
    // A line too long to be a record has no fields.
    EXPECT_FALSE(list->FindFirstRecord(2, "needle", false, mpAnywhere));
    list->SortSpec(false, false, true, "2");
    EXPECT_TRUE(list->StrInsert("|a|b", atSorted));
    EXPECT_EQ(list->Number(), 3);
}

// ---- path selection ----

TEST(StrList, SubList) {
    TPtr<CStrList> outline = strListOf({"|A", "||x", "||y", "|B", "||z"});
    const struct {
        const char* path;
        bool ok;
        int32_t first, last;
        const char* text;
    } cases[] = {
        {"/root/A", true, 1, 3, "|A"},     {"/root/a/Y", true, 3, 3, "||y"},
        {"/root/B", true, 4, 5, "|B"},     {"/root/B/z/1", true, 5, 5, ""},
        {"/root/A/1", true, 1, 1, "A"},    {"/root/HEAD", true, 1, 1, "|A"},
        {"/root/TAIL", true, 2, 5, "||x"}, {"/root/,2,-1", true, 2, 3, "||x"},
        {"/root", true, 1, 5, "|A"},       {nullptr, true, 1, 5, "|A"},
        {"/root/Q", false, 0, 0, ""},      {"/root/A/z", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        int32_t first = -1, last = -1;
        char text[32];
        // Fills the buffer without a terminating zero, so the empty text expected from a failed
        // path must really have been written by the call.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(outline->SubList(c.path, first, last, text, sizeof text), c.ok)
            << (c.path ? c.path : "null");
        EXPECT_STREQ(text, c.text) << (c.path ? c.path : "null");
        // After a failure just the text is defined for the caller; the range and the cursor are
        // not compared.
        if (c.ok) {
            EXPECT_EQ(first, c.first) << (c.path ? c.path : "null");
            EXPECT_EQ(last, c.last) << (c.path ? c.path : "null");
            EXPECT_EQ(outline->Where(), c.first) << (c.path ? c.path : "null");
        }
    }

    int32_t first = 0, last = 0;
    char text[4];
    TPtr<CStrList> single = strListOf({"|only"});
    EXPECT_TRUE(single->SubList("/r/HEAD", first, last, text, sizeof text));
    EXPECT_STREQ(text, "");
    // An answer that does not fit the buffer selects nothing.
    EXPECT_FALSE(single->SubList("/r", first, last, text, sizeof text));
    EXPECT_STREQ(text, "");
}

// ---- offsets ----

TEST(StrList, Offsets) {
    TPtr<CStrList> list = strListOf({"abc", "de", "fghi"});
    // Offsets count the lines as one text with one character per line end, so "de" starts at 3 + 1
    // = 4. Columns count from 1, and column 9 is cut to the last character, at 5.
    EXPECT_EQ(list->CharOffset(2, 1), 4);
    EXPECT_EQ(list->GetOffset(), 4);
    EXPECT_EQ(list->CharOffset(2, 9), 5);
    EXPECT_EQ(list->CharOffset(1, 0), 0);
    EXPECT_EQ(list->LineOffset(4), 2);
    EXPECT_EQ(list->GetOffset(), 1);
    EXPECT_EQ(list->Where(), 2);
    EXPECT_EQ(list->LineOffset(3), 1);
    EXPECT_EQ(list->GetOffset(), 3);
    EXPECT_EQ(list->LineOffset(100), 3);
    CStrList empty;
    EXPECT_EQ(empty.CharOffset(1, 1), 0);
    EXPECT_EQ(empty.LineOffset(5), 0);
}

// ---- trimming and escapes ----

TEST(StrList, TrimEnds) {
    const struct {
        whichEnd end;
        Lines out;
    } cases[] = {
        {weStart, {"x", "", ""}},
        {weBoth, {"x"}},
        {weEnd, {"", "", "x"}},
    };
    for (const auto& c : cases) {
        TPtr<CStrList> list = strListOf({"", "", "x", "", ""});
        list->Trim(c.end);
        EXPECT_EQ(lines(*list), c.out) << c.end;
    }
    CStrList empty;
    empty.Trim(weBoth);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(StrList, XmlEscapesOfEveryLine) {
    std::string longLine;
    for (int i = 0; i < 700; ++i) longLine += "a<&b";
    TPtr<CStrList> list = strListOf({"plain", "a<b & 'c'", longLine});
    list->GotoItem(2);
    EXPECT_TRUE(list->EncodeXML());
    EXPECT_EQ(list->Where(), 2);
    EXPECT_EQ(list->StrItem(1), "plain");
    EXPECT_EQ(list->StrItem(2), "a&lt;b &amp; &apos;c&apos;");
    EXPECT_EQ(list->StrSize(), 26);
    // "a<&b" grows from 4 to 11 characters, 1 + 4 + 5 + 1, so the 700 repeats need 7700, well
    // beyond a small fixed buffer.
    EXPECT_EQ(list->StrItem(3).size(), 700u * 11);
    EXPECT_TRUE(list->DecodeXML());
    EXPECT_EQ(lines(*list), (Lines{"plain", "a<b & 'c'", longLine}));
    EXPECT_FALSE(list->DecodeXML());
    EXPECT_FALSE(strListOf({"plain"})->EncodeXML());
}

// ---- blocks and texts ----

TPtr<CBlock> blockOf(const std::string& bytes) {
    // Passes the size along, so zero bytes inside the text reach the block instead of ending it.
    return new CBlock(bytes.data(), uint32_t(bytes.size()));
}

// Two different line end characters in a row count as one end, two equal ones as two. "a\n\n\r\rb"
// thus has the ends \n, \n\r and \r, and two empty lines between "a" and "b". Zero bytes end lines
// as well, and empty lines at the end of a block are dropped while those at its start stay.
TEST(StrList, LinesFromBlocks) {
    const struct {
        std::string bytes;
        Lines out;
    } cases[] = {
        {"a\r\nb\n\rc\n", {"a", "b", "c"}}, {"a\rb\r\rc\n\nd", {"a", "b", "", "c", "", "d"}},
        {"a\n\n\r\rb", {"a", "", "", "b"}}, {std::string("a\0b\0\0\0", 6), {"a", "b"}},
        {"\n\nx\n\n\n", {"", "", "x"}},     {"\xc3\xa9t\xff\n", {"\xc3\xa9t\xff"}},
    };
    for (const auto& c : cases) {
        CStrList list;
        EXPECT_TRUE(list.BlockTo(blockOf(c.bytes)));
        EXPECT_EQ(lines(list), c.out);
        EXPECT_EQ(list.Where(), c.out.empty() ? 0 : 1);
    }
}

TEST(StrList, LongBlockLinesAreSplitNotLost) {
    // Splits at 1022 characters: 2100 = 1022 + 1022 + 56.
    const std::string text(2100, 'q');
    CStrList list;
    ASSERT_TRUE(list.BlockTo(blockOf(text + "\nnext")));
    EXPECT_EQ(lines(list), (Lines{std::string(1022, 'q'), std::string(1022, 'q'),
                                  std::string(56, 'q'), "next"}));
    // A line of exactly the limit ends with its own line end, not an extra empty line.
    CStrList exact;
    ASSERT_TRUE(exact.BlockTo(blockOf(std::string(1022, 'r') + "\nz")));
    EXPECT_EQ(exact.Number(), 2);
}

// The lines read where they lie are the block reader's, line ends and long lines alike; read on
// from the offset after any line but the last, they go on as before.
TEST(StrList, BlockLinesAreTheBlockReadersLines) {
    const std::string cases[] = {
        "a\r\nb\n\rc\n",
        "a\rb\r\rc\n\nd",
        "a\n\n\r\rb",
        std::string("a\0b\0\0\0", 6),
        "\n\nx\n\n\n",
        std::string(2100, 'q') + "\nnext",
        std::string(1022, 'r') + "\nz",
        std::string(1022, 's'),
        "",
        "\n",
        std::string(1023, 't') + "\r\n\r\n",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 24));
        CStrList list;
        ASSERT_TRUE(list.BlockTo(blockOf(bytes)));
        Lines read;
        std::vector<size_t> offsets;
        aBlockLines split(bytes);
        for (std::string_view line; split.Next(line);) {
            // Copies the view, since the list comparison below needs strings that own their text.
            read.emplace_back(line);
            offsets.push_back(split.Offset());
        }
        while (!read.empty() && read.back().empty()) read.pop_back();
        // The splitter reports empty lines at the end and the list drops them, so they are taken
        // off above before the two are compared.
        EXPECT_EQ(read, lines(list));
        for (size_t i = 0; i + 1 < read.size(); ++i) {
            // Restarts from the offset alone, which therefore has to lie behind a whole line end.
            // In "a\r\nb" that is 3; from 2 the rest would begin with "\n" and give an empty line
            // instead of "b".
            aBlockLines rest(std::string_view(bytes).substr(offsets[i]));
            std::string_view next;
            ASSERT_TRUE(rest.Next(next));
            EXPECT_EQ(next, read[i + 1]);
        }
    }
}

TEST(StrList, BlockToAppendsAndRefusesOtherObjects) {
    TPtr<CStrList> list = strListOf({"old"});
    EXPECT_TRUE(list->BlockTo(blockOf("new\n")));
    EXPECT_EQ(lines(*list), (Lines{"old", "new"}));
    // An empty block is valid and adds nothing; false is kept for a null pointer or an object of
    // another kind.
    EXPECT_TRUE(list->BlockTo(new CBlock));
    EXPECT_EQ(list->Number(), 2);
    EXPECT_FALSE(list->BlockTo(new CStrItem("x")));
    EXPECT_FALSE(list->BlockTo(TPtr<CAtom>()));
    EXPECT_FALSE(list->ToBlock(new CStrItem("x")));
}

TEST(StrList, ToBlockAndToString) {
    TPtr<CStrList> list = strListOf({"a", "", "bc"});
    EXPECT_EQ(list->ToString(), "a\n\nbc");
    EXPECT_EQ(CStrList().ToString(), "");

    TPtr<CBlock> block = new CBlock;
    ASSERT_TRUE(list->ToBlock(block));
    // Any room beyond the five bytes of text must be zeros. BlockTo takes zeros as line ends and
    // drops empty lines at the end, so the block reads back as the same three lines.
    EXPECT_EQ(int32_t(block->GetSize()), list->ListSize());
    const char* bytes = block->Lock();
    EXPECT_EQ(std::string(bytes, 5), "a\n\nbc");
    for (uint32_t i = 5; i < block->GetSize(); ++i) EXPECT_EQ(bytes[i], '\0');
    block->Unlock();

    CStrList back;
    ASSERT_TRUE(back.BlockTo(block));
    EXPECT_EQ(lines(back), lines(*list));

    TPtr<CBlock> one = new CBlock;
    ASSERT_TRUE(CStrList().ToBlock(one));
    EXPECT_EQ(one->GetSize(), 1u);
}

// ---- files ----

class StrListFiles : public ::testing::Test {
protected:
    // Returns a temporary, and callers take its c_str() within the same expression. The pointer
    // ends with that expression and must not be stored.
    std::string path(const std::string& name) const { return dir_ / name; }

    // googletest builds a new fixture object for each test, so tests do not share this directory
    // object.
    tltest::ScratchDir dir_;
};

TEST_F(StrListFiles, SavedLinesLoadBackEqual) {
    // Covers what a careless format would lose: empty lines, one of them last, outer blanks, a
    // byte that is not UTF-8, and 1023 characters, one fewer than the length refused below.
    const Lines written = {
        "first", "", "  blanks  ", "\xC3\xA9t\xC3\xA9 \xFF", std::string(1023, 'x'), ""};
    TPtr<CStrList> list = strListOf(written);
    list->GotoItem(3);
    ASSERT_TRUE(list->Save(path("lines").c_str()));
    EXPECT_EQ(list->Where(), 3);
    std::string expected;
    // The last line gets its line end too; without it the final empty line could not be told from
    // the end of the file.
    for (const auto& line : written) expected += line + "\r\n";
    EXPECT_EQ(tltest::ReadText(path("lines")), expected);

    CStrList back;
    ASSERT_TRUE(back.Load(path("lines").c_str()));
    EXPECT_EQ(lines(back), written);

    // Loading appends after the cursor.
    TPtr<CStrList> more = strListOf({"before", "after"});
    more->GotoHead();
    ASSERT_TRUE(more->Load(path("lines").c_str()));
    Lines both = {"before"};
    both.insert(both.end(), written.begin(), written.end());
    both.push_back("after");
    EXPECT_EQ(lines(*more), both);
}

TEST_F(StrListFiles, CountedFormOnAnOpenFile) {
    TPtr<CStrList> list = strListOf({"a", "bc"});
    TPtr<CFile> out = new CFile(path("counted").c_str());
    ASSERT_TRUE(out->OpenOutput());
    ASSERT_TRUE(list->WriteFile(out, true));
    ASSERT_TRUE(list->WriteFile(out, true));
    out->Close();
    // Each copy is a four-byte count, low byte first, and the lines: 4 + 3 + 4 = 11 bytes. The
    // length is given because the zero bytes would otherwise end the literal early.
    EXPECT_EQ(tltest::ReadText(path("counted")),
              std::string("\x02\0\0\0a\r\nbc\r\n", 11) + std::string("\x02\0\0\0a\r\nbc\r\n", 11));

    TPtr<CFile> in = new CFile(path("counted").c_str());
    ASSERT_TRUE(in->OpenInput());
    CStrList first;
    CStrList second;
    // The count tells the reader where its lines stop, so two lists can follow one another in one
    // open file. At the end of the file no count is left and the third read fails.
    ASSERT_TRUE(first.ReadFile(in, true));
    ASSERT_TRUE(second.ReadFile(in, true));
    EXPECT_EQ(lines(first), lines(*list));
    EXPECT_EQ(lines(second), lines(*list));
    CStrList third;
    EXPECT_FALSE(third.ReadFile(in, true));
    in->Close();
}

TEST_F(StrListFiles, LinesThatWouldComeApartAreRefused) {
    for (const std::string& bad : {std::string("a\rb"), std::string("a\nb"), std::string("\r\n"),
                                   std::string("end\n"), std::string(1024, 'y')}) {
        tltest::WriteText(path("kept"), "old\r\n");
        TPtr<CStrList> list = strListOf({"fine", bad, "after"});
        list->GotoTail();
        EXPECT_FALSE(list->Save(path("kept").c_str()));
        EXPECT_EQ(list->Error(), errRecordLineEnd);
        EXPECT_EQ(list->Where(), 2);
        // Refused before the file was opened.
        EXPECT_EQ(tltest::ReadText(path("kept")), "old\r\n");

        TPtr<CStrItem> item = new CStrItem(bad.c_str());
        EXPECT_FALSE(item->Save(path("kept").c_str()));
        EXPECT_EQ(item->Error(), errRecordLineEnd);
        EXPECT_EQ(tltest::ReadText(path("kept")), "old\r\n");

        TPtr<CFile> out = new CFile(path("open").c_str());
        ASSERT_TRUE(out->OpenOutput());
        EXPECT_FALSE(list->WriteFile(out, true));
        // On an open file the error is set on both the list and the file, so a caller holding
        // either one can see it.
        EXPECT_EQ(list->Error(), errRecordLineEnd);
        EXPECT_EQ(out->Error(), errRecordLineEnd);
        out->Close();
    }
}

TEST_F(StrListFiles, ItemsAsOneLineFiles) {
    TPtr<CStrItem> item = new CStrItem("only \xC3\xA9");
    ASSERT_TRUE(item->Save(path("one").c_str()));
    EXPECT_EQ(tltest::ReadText(path("one")), "only \xC3\xA9\r\n");
    TPtr<CStrItem> back = new CStrItem;
    ASSERT_TRUE(back->Load(path("one").c_str()));
    EXPECT_TRUE(*back == TPtr<CItem>(item));

    tltest::WriteText(path("two"), "first\nsecond\n");
    // An item takes the first line of a longer file and ignores the rest, and a bare \n ends a
    // line as well as \r\n does.
    ASSERT_TRUE(back->Load(path("two").c_str()));
    EXPECT_EQ(back->GetString(), "first");

    tltest::WriteText(path("empty"), "");
    // An empty file has no line, not even an empty one, so loading fails and the old text stays.
    EXPECT_FALSE(back->Load(path("empty").c_str()));
    EXPECT_EQ(back->Error(), errEndOfFile);
    EXPECT_EQ(back->GetString(), "first");
    EXPECT_FALSE(back->Load(path("absent").c_str()));
    EXPECT_EQ(back->Error(), errFileNotFound);
}

// Lines handed to a reader, one at a time, as the list reads them; it may stop the reading.
class LineTaker : public CStrReader {
public:
    Lines taken;
    size_t most = SIZE_MAX;

protected:
    bool line(std::string_view text) override {
        // Tested before the line is stored, so with most = 1 the first line is taken and the
        // second refused. The false from Fail ends the reading and its code becomes the reader's
        // error; the default limit is out of reach.
        if (taken.size() == most) return Fail(errNoField);
        taken.emplace_back(text);
        return true;
    }
};

TEST_F(StrListFiles, AReaderTakesTheLinesTheListReads) {
    tltest::WriteText(path("lines"), std::string(1500, 'z') + "\nnext\r\n\r\nlast");
    CStrList list;
    ASSERT_TRUE(list.Load(path("lines").c_str()));
    TPtr<LineTaker> taker = new LineTaker;
    ASSERT_TRUE(taker->Load(path("lines").c_str()));
    EXPECT_EQ(taker->taken, lines(list));
    // The lines go to line() and are not stored in the reader itself, so its own count stays 0.
    EXPECT_EQ(taker->Number(), 0);

    TPtr<CStrList> stored = strListOf({"a", "", "bc"});
    TPtr<CFile> out = new CFile(path("counted").c_str());
    ASSERT_TRUE(out->OpenOutput());
    ASSERT_TRUE(stored->WriteFile(out, true));
    ASSERT_TRUE(stored->WriteFile(out, true));
    out->Close();
    TPtr<CFile> in = new CFile(path("counted").c_str());
    ASSERT_TRUE(in->OpenInput());
    TPtr<LineTaker> first = new LineTaker;
    ASSERT_TRUE(first->ReadFile(in, true));
    EXPECT_EQ(first->taken, lines(*stored));
    // The reader stops where it refuses, with its own code.
    TPtr<LineTaker> second = new LineTaker;
    // This reader begins at the second stored copy, which works because the first one consumed
    // exactly its counted lines. It takes "a" and stops at the empty line.
    second->most = 1;
    EXPECT_FALSE(second->ReadFile(in, true));
    EXPECT_EQ(second->Error(), errNoField);
    EXPECT_EQ(second->taken, Lines{"a"});
    in->Close();
    taker->taken.clear();
    taker->most = 0;
    EXPECT_FALSE(taker->Load(path("lines").c_str()));
    EXPECT_EQ(taker->Error(), errNoField);
}

// A foreign file's line longer than the reader's buffer comes back as several lines, none lost.
TEST_F(StrListFiles, ForeignLongLinesAreSplitNotLost) {
    tltest::WriteText(path("long"), std::string(1500, 'z') + "\nnext\n");
    CStrList list;
    ASSERT_TRUE(list.Load(path("long").c_str()));
    // Files split at 1023 characters, one more than blocks: 1500 = 1023 + 477.
    EXPECT_EQ(lines(list), (Lines{std::string(1023, 'z'), std::string(477, 'z'), "next"}));
}

}  // namespace
