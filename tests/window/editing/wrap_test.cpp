// The word-wrap model measured with a fixed advance of one pixel a byte: how raw lines break into
// display lines, positions converted both ways, navigation, the script edits, and rewrapping
// after the raw list is edited directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/editing/wrap.h"

namespace wrap_test {

// Exercises CWrapText, which shows a list of raw lines as display lines cut to a pixel width, and
// compares the result with tables or with a second text wrapped from the same list. Tests mostly
// build their text through wrapped and read it back through displayLines, which walks the display
// lines and so moves the text's current position. Lines count from 1 and columns from 0, in bytes.
// A position travels as a CWrapCaret whose kind says whether it is raw or display, and the
// conversions rewrite that caret in place. Edits made on the raw list itself must be followed by
// WrapLines before the display numbering is read.
int32_t onePixel(const char*, int32_t n) { return n; }

TPtr<CStrList> listOf(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

// The measure, the width and the list's wrap flag are all in place before SetList, so the returned
// text is already laid out. A width of 0 or less leaves every raw line whole even with the flag
// on.
TPtr<CWrapText> wrapped(const std::vector<std::string>& lines, int32_t wide, bool wrap = true) {
    TPtr<CWrapText> text = new CWrapText;
    text->SetMeasure(onePixel);
    text->SetWide(wide);
    TPtr<CStrList> list = listOf(lines);
    list->SetWrap(wrap);
    text->SetList(list);
    return text;
}

// Reads the text as a user would see it, one StrItem for each display number. It leaves the last
// display line current, so a test that goes on to use the current line calls GotoItem first.
std::vector<std::string> displayLines(CWrapText& text) {
    std::vector<std::string> out;
    for (int32_t n = 1; n <= text.GetLineNr(); ++n) {
        EXPECT_TRUE(text.GotoItem(n));
        out.push_back(text.StrItem());
    }
    return out;
}

std::vector<std::string> repeated(const std::string& s, int count) {
    return std::vector<std::string>(size_t(count), s);
}

std::string times(const std::string& s, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) out += s;
    return out;
}

// One layout to check: the raw lines, the width in pixels (equal to bytes under onePixel), the
// wrap flag, and the display lines expected from them.
struct LayoutCase {
    const char* name;
    std::vector<std::string> raw;
    int32_t wide;
    bool wrap;
    std::vector<std::string> display;
};

TEST(WrapText, RawLinesBreakIntoDisplayLines) {
    // One character in two UTF-8 bytes, so onePixel gives it a width of 2 and a cut between its
    // bytes would show up as a broken string.
    const std::string e = "\xC3\xA9";
    // The width is exclusive for text: at width 5 "abcdefgh" is cut after 4 bytes. Spaces at a
    // break do not count against it: "aa   bb" at width 4 keeps all three spaces on the first
    // segment, which is then 5 bytes long.
    const LayoutCase cases[] = {
        {"words that fit", {"aa bb cc"}, 6, true, {"aa ", "bb cc"}},
        {"a word cut", {"abcdefgh"}, 5, true, {"abcd", "efgh"}},
        {"break spaces end the segment", {"aa   bb"}, 4, true, {"aa   ", "bb"}},
        {"more than 32 segments", {times("a ", 40)}, 3, true, repeated("a ", 40)},
        {"a fitting line", {"abc de"}, 20, true, {"abc de"}},
        {"an empty line", {"", "x"}, 5, true, {"", "x"}},
        {"wrap off", {"aa bb cc dd ee", "ff"}, 4, false, {"aa bb cc dd ee", "ff"}},
        {"no width", {"aa bb cc dd ee", "ff"}, 0, true, {"aa bb cc dd ee", "ff"}},
        {"a negative width", {"aa bb"}, -3, true, {"aa bb"}},
        {"characters never split", {times(e, 4)}, 5, true, {e, e, e + e}},
        {"trailing spaces stay", {"ab   "}, 3, true, {"ab   "}},
        {"leading spaces are text", {"   abc"}, 10, true, {"   abc"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWrapText> text = wrapped(c.raw, c.wide, c.wrap);
        EXPECT_EQ(displayLines(*text), c.display);
        EXPECT_EQ(text->GetLineNr(), int32_t(c.display.size()));
        // Segments tile each raw line.
        std::string joined;
        // The expected lines are joined without any separator, so a row passes only if no byte,
        // not even a break space, is dropped or doubled between segments.
        for (const std::string& line : c.display) joined += line;
        std::string raw;
        for (const std::string& line : c.raw) raw += line;
        EXPECT_EQ(joined, raw);
    }
}

TEST(WrapText, ACharacterWiderThanTheWidthTakesASegmentOfItsOwn) {
    TPtr<CWrapText> text = new CWrapText;
    // One byte measures 10 against a width of 5, so nothing ever fits. Each segment must still
    // take one character, or the wrapping could not move forward.
    text->SetMeasure([](const char*, int32_t n) { return 10 * n; });
    text->SetWide(5);
    text->SetList(listOf({"abc"}));
    // listOf sets no wrap flag on its list, so wrapping is switched on here, after the list is in.
    text->Wrap(true);
    EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"a", "b", "c"}));
}

// Every display position converts to a raw one and back to itself; every raw column converts
// to the display line that holds it.
TEST(WrapText, PositionsConvertBothWays) {
    // The texts bring in an empty line, a cut word, spaces that hang past the width, and a raw
    // line of 40 short words.
    const std::vector<std::vector<std::string>> texts = {
        {"aa bb cc", "", "abcdefgh"}, {"aa   bb", times("a ", 40)}, {"one", "two"}};
    for (const auto& lines : texts) {
        SCOPED_TRACE(lines.front());
        TPtr<CWrapText> text = wrapped(lines, 4);
        std::string seen;
        for (int32_t n = 1; n <= text->GetLineNr(); ++n) {
            ASSERT_TRUE(text->GotoItem(n));
            const int32_t size = text->Size();
            // An empty display line still has column 0, hence the minimum of one column. The
            // column equal to the size is left out because it belongs to the next segment where
            // there is one: in "aa " followed by "bb cc", raw column 3 comes back as column 0 of
            // the second.
            for (int32_t col = 0; col < std::max(size, 1); ++col) {
                // The conversions change the caret itself, so each position starts with a new one.
                TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kDisplay, n, col);
                ASSERT_TRUE(text->WrapToRaw(caret));
                EXPECT_EQ(caret->kind, CWrapCaret::kRaw);
                // SetPlace takes a display position as plain numbers and must give the same raw
                // position as WrapToRaw.
                TPtr<CWrapCaret> place = text->SetPlace(n, col);
                EXPECT_EQ(place->line, caret->line);
                EXPECT_EQ(place->col, caret->col);
                ASSERT_TRUE(text->RawToWrap(caret));
                EXPECT_EQ(caret->kind, CWrapCaret::kDisplay);
                EXPECT_EQ(caret->line, n);
                EXPECT_EQ(caret->col, col);
            }
        }
    }
}

TEST(WrapText, ConversionEdges) {
    TPtr<CWrapText> text = wrapped({"aa bb cc", "x"}, 6);  // "aa ", "bb cc", "x"
    int32_t col = -1;
    TPtr<CWrapCaret> raw = new CWrapCaret(CWrapCaret::kRaw, 1, 3);
    EXPECT_EQ(text->GetPlace(raw, col), 2) << "a column at the first segment's length";
    EXPECT_EQ(col, 0);
    // The second segment starts at raw column 3, so column 50 becomes 50 - 3 = 47, with no
    // clamping to the segment's length.
    raw->col = 50;
    EXPECT_EQ(text->GetPlace(raw, col), 2) << "the last segment takes any larger column";
    EXPECT_EQ(col, 47);
    raw->line = 9;
    EXPECT_EQ(text->GetPlace(raw, col), 1);
    EXPECT_EQ(col, 1);
    EXPECT_FALSE(text->RawToWrap(raw));
    EXPECT_EQ(raw->kind, CWrapCaret::kDisplay);
    EXPECT_EQ(raw->col, 0);

    TPtr<CWrapCaret> place = text->SetPlace(9, 4);
    EXPECT_EQ(place->kind, CWrapCaret::kRaw);
    EXPECT_EQ(place->line, 1);
    EXPECT_EQ(place->col, 0);

    // A missing display line, and a caret that is raw already, are refused and left alone.
    TPtr<CWrapCaret> missing = new CWrapCaret(CWrapCaret::kDisplay, 9, 2);
    EXPECT_FALSE(text->WrapToRaw(missing));
    EXPECT_EQ(missing->kind, CWrapCaret::kDisplay);
    EXPECT_EQ(missing->line, 9);
    EXPECT_EQ(missing->col, 2);
    TPtr<CWrapCaret> already = new CWrapCaret(CWrapCaret::kRaw, 1, 2);
    EXPECT_FALSE(text->WrapToRaw(already));
    EXPECT_EQ(already->line, 1);
    EXPECT_EQ(already->col, 2);
}

TEST(WrapText, EmptyLinesAndNavigation) {
    TPtr<CWrapText> text = wrapped({"", "aa bb cc"}, 6);  // "", "aa ", "bb cc"
    int32_t offset = -1;
    int32_t length = -1;
    // False here means that the line has no bytes. The offset and length are still written, which
    // the -1 start values make visible.
    EXPECT_FALSE(text->getLineInfo(1, offset, length));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text->StrItem(), "");
    TPtr<CWrapCaret> empty = new CWrapCaret(CWrapCaret::kDisplay, 1, 0);
    // An empty segment has nothing to remove, so Remove refuses and the raw line stays.
    EXPECT_FALSE(text->Remove(empty));
    EXPECT_EQ(text->TheList()->Number(), 2);

    ASSERT_TRUE(text->GotoItem(3));
    EXPECT_FALSE(text->GotoNext());
    EXPECT_TRUE(text->GotoPrev());
    EXPECT_EQ(text->CurrentLine(), 3);
    EXPECT_EQ(text->StrItem(), "bb cc");
    EXPECT_TRUE(text->GotoPrev());
    EXPECT_EQ(text->TheList()->Where(), 2) << "the second segment's previous is in its raw line";
    EXPECT_EQ(text->StrItem(), "aa ");
    EXPECT_TRUE(text->GotoPrev());
    EXPECT_EQ(text->TheList()->Where(), 1);
    EXPECT_FALSE(text->GotoPrev());

    ASSERT_TRUE(text->GotoItem(2));
    char buffer[8];
    EXPECT_TRUE(text->StrItem(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "aa ");
}

// Without a font or width the model still numbers its lines: a host may edit before it is
// sized.
TEST(WrapText, WorksBeforeAnyFontOrWidth) {
    TPtr<CWrapText> text = new CWrapText;
    text->SetList(listOf({"one", "two"}));
    EXPECT_EQ(text->GetLineNr(), 2);
    // Insert is accepted because wrapping is still off; the last block of ScriptEdits shows it
    // refused once the text wraps.
    EXPECT_TRUE(text->Insert("zero", atHead));
    EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"zero", "one", "two"}));
    // With no width set, turning wrapping on breaks nothing, so the count stays at the three raw
    // lines.
    text->Wrap(true);
    EXPECT_EQ(text->GetLineNr(), 3);
    TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kRaw, 2, 1);
    // Split returns false even when it divides the line, so the display lines below are the proof
    // that it worked: "one" at column 1 becomes "o" and "ne".
    EXPECT_FALSE(text->Split(caret));
    EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"zero", "o", "ne", "two"}));
}

TEST(WrapText, ScriptEdits) {
    {
        SCOPED_TRACE("split at column 0");
        // Splitting at column 0 leaves an empty line and moves the whole text to a new one, where
        // its two trailing spaces are gone.
        TPtr<CWrapText> text = wrapped({"ab cd  "}, 20);
        TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kRaw, 1, 0);
        EXPECT_FALSE(text->Split(caret));
        EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"", "ab cd"}));
        EXPECT_TRUE(text->IsDirty());
    }
    {
        SCOPED_TRACE("join keeps one space");
        // Two spaces end the first line and two begin the second; the join replaces all four with
        // one.
        TPtr<CWrapText> text = wrapped({"ab  ", "  cd", "ef"}, 20);
        TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kRaw, 1, 0);
        EXPECT_TRUE(text->Join(caret));
        EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"ab cd", "ef"}));
        // Join takes a display caret as well as a raw one. "ef" is the last raw line and has no
        // line after it to join.
        TPtr<CWrapCaret> last = new CWrapCaret(CWrapCaret::kDisplay, 2, 0);
        EXPECT_FALSE(text->Join(last));
    }
    {
        SCOPED_TRACE("a join beyond the longest line is refused");
        // Together the halves make at least 1200 bytes. The refusal has to come before anything is
        // changed: both lines remain and the text is not marked dirty.
        const std::string half(600, 'x');
        TPtr<CWrapText> text = wrapped({half, half}, 0);
        TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kRaw, 1, 0);
        EXPECT_FALSE(text->Join(caret));
        EXPECT_EQ(text->TheList()->Number(), 2);
        EXPECT_FALSE(text->IsDirty());
    }
    {
        SCOPED_TRACE("replace a segment");
        TPtr<CWrapText> text = wrapped({"aa bb cc"}, 6);
        // Only the current segment, "bb cc", is exchanged. The raw line becomes "aa x", which fits
        // in width 6, so two display lines shrink to one.
        ASSERT_TRUE(text->GotoItem(2));
        EXPECT_TRUE(text->Replace("x"));
        EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"aa x"}));
        ASSERT_TRUE(text->GotoItem(1));
        EXPECT_FALSE(text->Replace(std::string(1100, 'y').c_str()));
    }
    {
        SCOPED_TRACE("remove a segment, then a line");
        TPtr<CWrapText> text = wrapped({"aa bb cc", "x"}, 6);
        TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kDisplay, 1, 0);
        EXPECT_TRUE(text->Remove(caret));
        EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"bb cc", "x"}));
        caret = new CWrapCaret(CWrapCaret::kDisplay, 1, 0);
        EXPECT_TRUE(text->Remove(caret));
        EXPECT_EQ(displayLines(*text), (std::vector<std::string>{"x"}));
    }
    {
        SCOPED_TRACE("insert into wrapped text");
        TPtr<CWrapText> text = wrapped({"a"}, 6);
        EXPECT_FALSE(text->Insert("b", atTail));
        EXPECT_EQ(text->TheList()->Number(), 1);
    }
}

TEST(WrapText, FindsPutTheCaretOnTheMatchInItsKind) {
    TPtr<CWrapText> text = wrapped({"aa bb cc", "dd bb"}, 6);  // "aa ", "bb cc", "dd ", "bb"
    TPtr<CWrapCaret> caret = new CWrapCaret(CWrapCaret::kDisplay, 1, 0);
    ASSERT_TRUE(text->FindFirstString("cc", caret, false, mpAnywhere));
    EXPECT_EQ(caret->kind, CWrapCaret::kDisplay);
    EXPECT_EQ(caret->line, 2);
    EXPECT_EQ(caret->col, 3);
    // The search starts at column 4, past the "bb" at column 3 of the first line, so the match is
    // the one in the second raw line.
    TPtr<CWrapCaret> raw = new CWrapCaret(CWrapCaret::kRaw, 1, 4);
    ASSERT_TRUE(text->FindString("bb", raw, false, mpAnywhere));
    EXPECT_EQ(raw->line, 2);
    EXPECT_EQ(raw->col, 3);
    EXPECT_FALSE(text->FindString("zz", raw, false, mpAnywhere));
}

// The editor changes the raw list itself and rewraps from the first line it touched: the
// result must be the numbering of a text wrapped from scratch.
TEST(WrapText, RewrapAfterDirectEditsMatchesAFreshWrap) {
    struct EditCase {
        const char* name;
        int32_t line;  // the first raw line touched, handed to WrapLines
        void (*edit)(CStrList&);
    };
    const EditCase cases[] = {
        {"a line grows a segment", 2,
         [](CStrList& l) {
             l.GotoItem(2);
             l.StrReplace("aa bb cc dd");
         }},
        {"a line keeps its segments", 2,
         [](CStrList& l) {
             l.GotoItem(2);
             l.StrReplace("xy");
         }},
        {"a line loses segments", 1,
         [](CStrList& l) {
             l.GotoItem(1);
             l.StrReplace("q");
         }},
        {"lines come in", 3,
         [](CStrList& l) {
             l.GotoItem(2);
             l.Insert(new CWrapItem("new one here"), atAfter);
             l.Insert(new CWrapItem("and two"), atAfter);
         }},
        {"a line goes", 2,
         [](CStrList& l) {
             l.GotoItem(2);
             l.Remove(atAfter, true);
         }},
        {"a far line goes, a near one changes", 1,
         [](CStrList& l) {
             // Two changes far apart share one WrapLines call, so it gets the lower line, 1, and
             // must carry the new numbering through to the removed tail.
             l.GotoItem(5);
             l.Remove(atAfter, true);
             l.GotoItem(1);
             l.StrReplace("aa bb");
         }},
        {"a line at the tail", 5,
         [](CStrList& l) { l.Insert(new CWrapItem("tail tail"), atTail); }},
    };
    // With an empty line and lines longer than the width of 6, display numbers run ahead of raw
    // ones, so an edit near the top shifts the numbers of the lines below it.
    const std::vector<std::string> start = {"one two", "ab", "three four five", "", "six"};
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWrapText> text = wrapped(start, 6);
        c.edit(*text->TheList());
        text->WrapLines(c.line);
        // The reference gets its measure and width with an empty list, then wraps the edited lines
        // in one go. GetList carries the wrap flag along, without which the second text would not
        // wrap.
        TPtr<CWrapText> fresh = wrapped({}, 6);
        fresh->SetList(text->GetList());
        EXPECT_EQ(text->GetLineNr(), fresh->GetLineNr());
        EXPECT_EQ(displayLines(*text), displayLines(*fresh));
        for (int32_t r = 1; r <= text->TheList()->Number(); ++r) {
            // The casts are unchecked, so the items of both lists must be CWrapItems; an edit that
            // adds a line therefore has to insert one. Comparing LineNr and LastSeg pins down
            // which raw line is numbered wrongly.
            auto* mine = static_cast<CWrapItem*>(text->TheList()->Item(r).Ptr());
            auto* theirs = static_cast<CWrapItem*>(fresh->TheList()->Item(r).Ptr());
            EXPECT_EQ(mine->LineNr(), theirs->LineNr()) << "raw line " << r;
            EXPECT_EQ(mine->LastSeg(), theirs->LastSeg()) << "raw line " << r;
        }
    }
}

TEST(WrapText, ListsRoundTripWithFlagAndDirtyState) {
    // "b c" is 3 bytes at width 2 and so wraps, yet GetList must hand it back as one raw line.
    // Wrapping alone must not make the text dirty.
    TPtr<CWrapText> text = wrapped({"a", "b c"}, 2);
    EXPECT_FALSE(text->IsDirty());
    TPtr<CStrList> out = text->GetList();
    EXPECT_EQ(out->Number(), 2);
    EXPECT_EQ(out->StrItem(2), "b c");
    EXPECT_TRUE(out->GetWrap());
    EXPECT_FALSE(out->IsDirty());
    // The dirty state set on the text has to reach both the list it hands out and the one it works
    // on.
    text->SetDirty(true);
    EXPECT_TRUE(text->GetList()->IsDirty());
    EXPECT_TRUE(text->TheList()->IsDirty());
}

}  // namespace wrap_test
