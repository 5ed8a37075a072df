// The text window's view: construction, the caption, scrolling by lines, columns and the wheel,
// resizing and caret placement.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/gui/scroll.h"
#include "tests/window/editing/textwintest.h"
#include "window/editing/commands.h"

namespace textwin_test {

using textwintest::numbered;
using textwintest::TextWindow;

TEST_F(TextWindow, AWindowGivenItsLinesShowsThemFromTheTop) {
    text = new textwintest::Text(host.Ptr(), new CRect(5, 5, 300, 100), WDW_CHILD, "late");
    text->SetList(numbered(30));
    text->SetFont(font, false);
    ASSERT_TRUE(text->Open());
    pump();
    EXPECT_EQ(text->Ima(), 172);
    EXPECT_TRUE(text->Isa(172));
    EXPECT_EQ(text->lineHigh(), 10);
    EXPECT_EQ(text->rows(), 10);
    EXPECT_EQ(text->TopLine(), 1);
    EXPECT_EQ(gui::GetScrollPos(text->GetWindowPtr(), gui::SB_VERT), 1);
    EXPECT_EQ(gui::GetScrollPos(text->GetWindowPtr(), gui::SB_HORZ), 1);
    EXPECT_EQ(textwintest::textOf(text->GetList()).front(), "line 1");
}

TEST_F(TextWindow, TheCaptionTellsWrapRecordingAndChanges) {
    struct Case {
        const char* name;
        const char* title;
        bool wrap;
        bool dirty;
        const char* caption;
    };
    const Case cases[] = {
        {"plain", "notes", false, false, "notes"},
        {"wrapped", "notes", true, false, "W notes"},
        {"empty title", "", false, false, ""},
        {"wrapped, no title", "", true, false, "W "},
        // An editor command also tells that the text is changed.
        {"changed", "notes", true, true, "W* notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CStrList> lines = numbered(3);
        lines->SetWrap(c.wrap);
        make(lines, c.title);
        // Checked before the edit, so the star seen afterwards must come from it: "W notes" turns
        // into "W* notes" once 'x' has gone in.
        EXPECT_EQ(text->caption(), c.wrap ? (std::string("W ") + c.title) : c.title);
        if (c.dirty) text->Edit('x');
        EXPECT_EQ(text->caption(), c.caption);
        // The next make() replaces the pointer, and TearDown closes just the window held last, so
        // each case closes its own.
        text->Close();
    }
}

TEST_F(TextWindow, ScrollingStopsWithTheLastLineAboutMidWindow) {
    struct Case {
        const char* name;
        int32_t from;
        int32_t by;
        int32_t top;
    };
    const Case cases[] = {
        {"far down", 1, 1000, 95}, {"past the first line", 3, -5, 1},    {"one down", 1, 1, 2},
        {"nothing", 7, 0, 7},      {"at the bottom already", 95, 3, 95},
    };
    make(numbered(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the start anew, so a case does not depend on where the one before it stopped.
        text->TopLine(c.from);
        text->scrollVertical(c.by);
        EXPECT_EQ(text->TopLine(), c.top);
    }
}

TEST_F(TextWindow, TheWheelScrollsByWholeNotches) {
    make(numbered(100));
    text->SetWheelScroll(3);
    text->TopLine(20);
    struct Step {
        int16_t delta;
        int32_t top;
    };
    // Half a notch waits; the second half scrolls towards the start; two notches the other way.
    const Step steps[] = {{60, 20}, {60, 17}, {-240, 23}};
    // The steps share one window and its saved remainder, so their order matters: 60 + 60 makes
    // one notch of 3 lines (20 to 17), and -240 makes two the other way (17 to 23).
    for (const Step& s : steps) {
        SCOPED_TRACE(s.delta);
        // The cast through uint16_t keeps a negative delta within 16 bits: -240 travels as 65296
        // instead of being sign-extended over the whole argument.
        CEvent::Send(text.Ptr(), text.Ptr(), WDE_MOUSEWHEEL, nullptr, uintptr_t(uint16_t(s.delta)));
        EXPECT_EQ(text->TopLine(), s.top);
    }
}

// The wheel only scrolls: the caret stays on its line, and is drawn where that line now shows,
// or not at all while the line is out of view; a key goes into the caret's line, where the
// caret is seen.
TEST_F(TextWindow, AfterTheWheelTheCaretIsDrawnOnItsLine) {
    // Two blanks open every line, so the caret at column 0 stands on empty background and its bar
    // can be told from the letters.
    TPtr<CStrList> lines = new CStrList();
    for (int32_t i = 1; i <= 100; ++i)
        lines->StrInsert(("  line " + std::to_string(i)).c_str(), atTail);
    make(lines);
    text->SetWheelScroll(6);
    activate();
    text->Editor()->Where(0, 9);
    text->PlaceCaret();
    // The rows where the caret's bar inverts the blanks before the text.
    const auto caretRows = [&](const char* picture) {
        const gui::test::Pixels pixels = shot(picture);
        std::vector<int32_t> rows;
        for (int32_t row = 0; row < text->rows(); ++row) {
            const int32_t y = row * 10 + 5;
            for (int32_t x = 4; x < 11; ++x) {
                // The pixel at x = 200 lies to the right of these short lines and gives the row's
                // background; a differing pixel near the left edge is the caret.
                if (pixels.ColorAt(x, y) == pixels.ColorAt(200, y)) continue;
                rows.push_back(row);
                break;
            }
        }
        return rows;
    };
    // Positive notches mean down here, hence the minus sign: 1 sends -120, and -3 sends 360.
    const auto wheel = [&](int16_t notches) {
        CEvent::Send(text.Ptr(), text.Ptr(), WDE_MOUSEWHEEL, nullptr,
                     uintptr_t(uint16_t(-120 * notches)));
    };
    EXPECT_EQ(caretRows("wheel-0-line-10"), std::vector<int32_t>{9});

    const struct {
        const char* name;
        int16_t notches;
        int32_t top;
        std::vector<int32_t> rows;
    } steps[] = {
        {"one notch down", 1, 7, {3}},
        {"its line above the view", 2, 19, {}},
        {"back up", -3, 1, {9}},
        {"down again", 1, 7, {3}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        wheel(s.notches);
        EXPECT_EQ(text->TopLine(), s.top);
        EXPECT_EQ(text->Where()->Y(), 10);
        EXPECT_EQ(caretRows(s.name), s.rows);
    }
    EXPECT_TRUE(key(WDE_KEYDOWN, ' '));
    const std::vector<std::string> typed = textwintest::textOf(text->GetList());
    EXPECT_EQ(typed[9], "   line 10");
    EXPECT_EQ(typed[15], "  line 16");
    EXPECT_EQ(text->TopLine(), 7);
    EXPECT_EQ(caretRows("wheel-typed"), std::vector<int32_t>{3});
}

TEST_F(TextWindow, HorizontalScrollingStaysWithinTwoWindowWidths) {
    make(numbered(5));
    const char* alphabet = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz";
    // Two client widths, divided by the average width of the 52 letters; both divisions drop the
    // remainder, and the far scroll below has to stop at exactly this column.
    const int32_t columns =
        text->GetClientRect()->Wide() * 2 / (font->GetTextWide(alphabet, 52) / 52);
    text->scrollHorizontal(-5);
    EXPECT_EQ(text->GetLeftCol(), 0);
    text->scrollHorizontal(10);
    EXPECT_EQ(text->GetLeftCol(), 10);
    text->scrollHorizontal(100000);
    EXPECT_EQ(text->GetLeftCol(), columns);
    text->scrollHorizontal(-100000);
    EXPECT_EQ(text->GetLeftCol(), 0);
}

// A wrapped text fits the window's width: it shows no horizontal bar, however the wrap came
// (before the window opened, the menu's command, the engine's key), and unwrapped again it
// shows its longest line's.
TEST_F(TextWindow, OnlyAnUnwrappedTextWiderThanTheWindowHasAHorizontalBar) {
    const TPtr<CStrList> lines = textwintest::linesOf({"short", ""});
    const std::string wide(200, 'w');
    lines->StrInsert(wide.c_str(), atTail);
    text = new textwintest::Text(host.Ptr(), new CRect(5, 5, 300, 100), WDW_CHILD, lines, "T",
                                 true);
    text->SetFont(font, false);
    // The wrap has to be on before Open() to cover a window that starts without the bar, which is
    // why make() is not used.
    text->Wrap(true);
    ASSERT_TRUE(text->Open());
    pump();
    EXPECT_FALSE(text->HScrollShown());
    // Each step flips the wrap the step before it left, starting from wrapped, so the order of the
    // entries decides what `shown` must be.
    const struct {
        const char* name;
        std::function<void()> toggle;
        bool shown;
    } steps[] = {
        {"the menu unwraps", [&] { CEvent::Send(text.Ptr(), text.Ptr(), WDE_TOGGLEWRAP, nullptr, 0); },
         true},
        {"the menu wraps", [&] { CEvent::Send(text.Ptr(), text.Ptr(), WDE_TOGGLEWRAP, nullptr, 0); },
         false},
        {"the engine unwraps", [&] { text->Edit(char(ED_TOGGLEWRAP)); }, true},
        {"the engine wraps", [&] { text->Edit(char(ED_TOGGLEWRAP)); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.toggle();
        pump();
        EXPECT_EQ(text->HScrollShown(), step.shown);
    }
}

TEST_F(TextWindow, ResizingPutsBothThumbsAtTheStartAndKeepsTheTopLine) {
    make(numbered(100));
    text->scrollVertical(30);
    ASSERT_EQ(text->TopLine(), 31);
    text->MoveWindow(new CRect(5, 5, 320, 120));
    EXPECT_EQ(text->TopLine(), 31);
    // The thumb goes back to 1 although the top line is still 31, so after a resize its position
    // does not tell which line is on top.
    EXPECT_EQ(gui::GetScrollPos(text->GetWindowPtr(), gui::SB_VERT), 1);
    EXPECT_EQ(gui::GetScrollPos(text->GetWindowPtr(), gui::SB_HORZ), 1);
}

TEST_F(TextWindow, TheCaretBeyondTheLineEndIsMeasuredInEms) {
    make(textwintest::linesOf({"abc", "", "xy"}));
    struct Case {
        const char* name;
        int32_t col;
        int32_t row;
        const char* measured;
    };
    // Column 5 on "abc" is two places past the end, so two ems are added. Column 2 on the empty
    // line takes the width of "ab" from the line above, yet the caret's height stays that of its
    // own row.
    const Case cases[] = {
        {"in the line", 2, 0, "ab"},
        {"past its end", 5, 0, "abcmm"},
        // An empty line measures on the line above it.
        {"on an empty line", 2, 1, "ab"},
        {"at the start", 0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->Editor()->Where(c.col, c.row);
        text->PlaceCaret();
        // Text starts 4 pixels in, so an empty `measured` gives X = 4.
        EXPECT_EQ(text->GetCaretPos()->X(),
                  4 + font->GetTextWide(c.measured, int16_t(std::strlen(c.measured))));
        EXPECT_EQ(text->GetCaretPos()->Y(), c.row * 10);
        EXPECT_EQ(text->Where()->Y(), c.row + 1);
    }
}

TEST_F(TextWindow, AFarCaretScrollsTheViewSideways) {
    make(textwintest::linesOf({std::string(200, 'a').c_str()}));
    text->Editor()->Where(150, 0);
    EXPECT_TRUE(text->PlaceCaret());
    EXPECT_GT(text->GetLeftCol(), 0);
    // Column 150 lies far outside a window 300 pixels wide; X below that width means the new left
    // column has already been taken off the caret's place.
    EXPECT_LT(text->GetCaretPos()->X(), text->GetWindowRect()->Wide());
    // Back at the start the offset follows the caret.
    text->Editor()->Where(0, 0);
    EXPECT_TRUE(text->PlaceCaret());
    EXPECT_EQ(text->GetLeftCol(), 0);
}

}  // namespace textwin_test
