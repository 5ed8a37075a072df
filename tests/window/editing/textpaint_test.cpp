// What the text window draws, read back from its pixels: the marked block from the first shown
// column, the highlight word's whole-word matches, a match under the caret, the lines over a
// back image, and the edit menu's items after a paint.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/window/editing/textwintest.h"
#include "window/editing/commands.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/graphics/image.h"
#include "window/system/menus/menus.h"

namespace textpaint_test {

using textwintest::linesOf;
using textwintest::TextWindow;

constexpr gui::COLORREF kWhite = gui::RGB(255, 255, 255);
constexpr gui::COLORREF kBlue = gui::RGB(0, 0, 255);
constexpr gui::COLORREF kYellow = gui::RGB(255, 255, 0);
constexpr gui::COLORREF kGreen = gui::RGB(0, 160, 0);

// The runs of a colour along a row, as [first, last] pixel columns.
std::vector<std::pair<int32_t, int32_t>> runsOf(const gui::test::Pixels& p, gui::COLORREF color,
                                                int32_t y) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < p.width; ++x) {
        if (p.ColorAt(x, y) != color) continue;
        if (runs.empty() || runs.back().second != x - 1) {
            runs.push_back({x, x});
        } else {
            runs.back().second = x;
        }
    }
    return runs;
}

// A 24-bit picture of one colour, as a BMP file.
void writeBmp(const std::string& path, int32_t wide, int32_t high, gui::COLORREF color) {
    const int32_t row = (wide * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + uint32_t(row * high);
    std::vector<uint8_t> file(size, 0);
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(wide), 4);
    put(22, uint32_t(high), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int32_t y = 0; y < high; ++y) {
        for (int32_t x = 0; x < wide; ++x) {
            const size_t at = 54 + size_t(y * row + x * 3);
            file[at] = gui::GetBValue(color);
            file[at + 1] = gui::GetGValue(color);
            file[at + 2] = gui::GetRValue(color);
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Black on white; the block white on blue, other highlight matches on yellow.
class TextPaint : public TextWindow {
protected:
    textwintest::Text* paintable(TPtr<CStrList> lines) {
        make(lines);
        text->SetColors(new CColor("#000000"), new CColor("#FFFFFF"), true);
        text->SetMarkColors(new CColorPair(new CColor("#FFFFFF"), new CColor("#0000FF")));
        text->SetHlitColors(new CColorPair(new CColor("#000000"), new CColor("#FFFF00")));
        cell = font->GetTextWide("m", 1);
        return text.Ptr();
    }
    // The pixel columns of the characters from column first to column last, with the text
    // shown from column left.
    std::pair<int32_t, int32_t> columns(int32_t first, int32_t last, int32_t left = 0) const {
        return {CTextWindow::kMargin + (first - left) * cell,
                CTextWindow::kMargin + (last - left + 1) * cell - 1};
    }
    // The window painted afresh.
    gui::test::Pixels look(const char* name) {
        text->Invalidate(TPtr<CRect>(), true);
        return shot(name);
    }
    // A row of the line's cell that glyphs leave to the background.
    int32_t rowOf(int32_t line) const { return (line - 1) * 10; }

    int32_t cell = 0;
};

using Runs = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(TextPaint, TheBlockIsDrawnFromTheFirstShownColumn) {
    paintable(linesOf({"0123456789abcdefghij", "klmnopqrstuvwxyz0123", "ABCDEFGHIJKLMNOPQRST"}));
    struct Case {
        const char* name;
        int32_t begLine, begCol, endLine, endCol;
        int32_t left;
        // The blue runs of lines 1 to 3, in columns of the text.
        std::vector<std::pair<int32_t, int32_t>> marked[3];
    };
    const Case cases[] = {
        {"within one line", 1, 3, 1, 8, 0, {{{3, 7}}, {}, {}}},
        {"the first shown column inside the block", 1, 3, 1, 8, 5, {{{5, 7}}, {}, {}}},
        {"the first shown column after the block", 1, 3, 1, 8, 10, {{}, {}, {}}},
        {"over three lines", 1, 15, 3, 4, 0, {{{15, 19}}, {{0, 19}}, {{0, 3}}}},
        {"over three lines, shown from column 5", 1, 15, 3, 4, 5, {{{15, 19}}, {{5, 19}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->scrollHorizontal(c.left - text->GetLeftCol());
        ASSERT_EQ(text->GetLeftCol(), c.left);
        text->Editor()->SetBlock(c.begLine, int16_t(c.begCol), c.endLine, int16_t(c.endCol));
        const gui::test::Pixels p = look("text_block");
        for (int32_t line = 1; line <= 3; ++line) {
            SCOPED_TRACE(line);
            Runs expected;
            for (const auto& [first, last] : c.marked[line - 1]) {
                expected.push_back(columns(first, last, c.left));
            }
            EXPECT_EQ(runsOf(p, kBlue, rowOf(line)), expected);
        }
    }
}

TEST_F(TextPaint, TheHighlightWordIsDrawnWhereItStandsWhole) {
    paintable(linesOf({"abc xabc abc", "other"}));
    text->SetHiliteWord("abc");
    struct Case {
        const char* name;
        // The caret's column and line; the block's begin and end columns on line 1 (0, 0 none).
        int32_t caretCol, caretLine;
        int32_t begCol, endCol;
        Runs highlighted;
        Runs marked;
    };
    const Case cases[] = {
        {"the caret elsewhere", 0, 2, 0, 0, {{0, 2}, {9, 11}}, {}},
        {"the caret in the last match", 10, 1, 0, 0, {{0, 2}}, {{9, 11}}},
        {"the caret just after the first match", 3, 1, 0, 0, {{9, 11}}, {{0, 2}}},
        {"the first match in the block", 0, 2, 0, 5, {{9, 11}}, {{0, 2}}},
        // A match that only touches the block's begin counts as in it.
        {"the first match ending where the block begins", 0, 2, 3, 4, {{9, 11}}, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->Editor()->TopLine(1);
        text->Editor()->Where(c.caretCol, c.caretLine - 1);
        if (c.endCol) {
            text->Editor()->SetBlock(1, int16_t(c.begCol), 1, int16_t(c.endCol));
        } else {
            text->ClearMark();
        }
        const gui::test::Pixels p = look("text_highlight");
        Runs highlighted;
        Runs marked;
        for (const auto& [first, last] : c.highlighted) highlighted.push_back(columns(first, last));
        for (const auto& [first, last] : c.marked) marked.push_back(columns(first, last));
        EXPECT_EQ(runsOf(p, kYellow, rowOf(1)), highlighted);
        EXPECT_EQ(runsOf(p, kBlue, rowOf(1)), marked);
        // "xabc" holds the word but not whole.
        EXPECT_TRUE(runsOf(p, kYellow, rowOf(2)).empty());
    }
}

TEST_F(TextPaint, ABackImageShowsBetweenAndAfterTheLines) {
    tltest::ScratchDir folder;
    const std::string path = folder / "green.bmp";
    writeBmp(path, 16, 16, kGreen);
    paintable(linesOf({"ab", "cd"}));
    const int32_t after = columns(10, 10).first;
    EXPECT_EQ(look("text_noimage").ColorAt(after, rowOf(1) + 1), kWhite);
    text->SetBackImage(new CImage(path.c_str(), false), true);
    const gui::test::Pixels p = look("text_backimage");
    for (int32_t y : {rowOf(1), rowOf(1) + 1, rowOf(2) + 5}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(p.ColorAt(after, y), kGreen);
    }
    // The text itself keeps its colours.
    EXPECT_EQ(p.ColorAt(columns(0, 0).first, rowOf(1)), kWhite);
}

// Cut, Copy and Paste: E enabled, - greyed. Every entry starts enabled, so that an entry a paint
// leaves alone shows.
TEST_F(TextPaint, ThePaintSetsTheEditMenusItems) {
    struct Case {
        const char* name;
        bool editable;
        bool marked;
        bool clipboard;
        const char* states;
    };
    const Case cases[] = {
        {"nothing marked, text to paste", true, false, true, "--E"},
        {"marked, nothing to paste", true, true, false, "EE-"},
        {"read-only, nothing marked", false, false, true, "---"},
        {"read-only and marked: Cut left as it was", false, true, true, "EE-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSystem::GetInstance()->Clipboard()->ClearClipboard();
        if (c.clipboard) CSystem::GetInstance()->Clipboard()->PutClipboard("x");
        if (text) text->Close();
        make(linesOf({"one two"}), "T", c.editable);
        TPtr<CMenu> edit = new CMenu("Edit", WDM_PULLDOWN, 0);
        for (uint32_t code : {WDE_EDITCUT, WDE_EDITCOPY, WDE_EDITPASTE}) {
            edit->Append(new CMenuItem(text.Ptr(), code, "item", 0, efEnabled, cfUnchecked));
        }
        TPtr<CMenus> menus = new CMenus();
        menus->MenuInsert(edit, atTail);
        text->SetMenus(menus);
        if (c.marked) text->Editor()->SetBlock(1, 0, 1, 3);
        look("text_menus");
        std::string states;
        for (uint32_t code : {WDE_EDITCUT, WDE_EDITCOPY, WDE_EDITPASTE}) {
            const EnableFlag flag = menus->GetEnable(code);
            states += flag == efEnabled ? 'E' : flag == efGrayed ? '-' : '?';
        }
        EXPECT_EQ(states, c.states);
    }
}

// A keystroke with word wrap on repaints only the lines it changed, and leaves the window as a
// full repaint draws it: drawn on the window itself and through its own picture, on a
// background other than white, with a highlight word, where the typed word flows on to the
// next display line and where it flows back.
TEST_F(TextPaint, AKeystrokeLeavesThePictureAFullRepaintDraws) {
    const std::string word(1, char(ED_RIGHTWORD));
    const std::string back(1, char(ED_BACKSPACE));
    struct Step {
        const char* name;
        std::string commands;
    };
    const Step steps[] = {
        {"typed at the start of a wrapped paragraph", "kk"},
        {"typed until a word flows on", "kkkkkkkkkk"},
        {"deleted until it flows back", back + back + back + back + back},
        {"typed after a word", word + word + "k"},
        {"a character deleted", std::string(1, char(ED_DELETECHAR))},
    };
    for (const uint32_t attributes : {WDW_CHILD, WDW_CHILD | WDW_BACKDROP}) {
        SCOPED_TRACE(attributes == WDW_CHILD ? "on the window" : "through its picture");
        if (text) text->Close();
        TPtr<CStrList> lines =
            linesOf({"first line window",
                     "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda "
                     "mu nu xi omicron pi rho sigma tau window upsilon phi chi psi omega",
                     "short window", "the last line"});
        lines->SetWrap(true);
        text = new textwintest::Text(host.Ptr(), new CRect(5, 5, 300, 100), attributes, lines, "T",
                                     true);
        text->SetFont(font, false);
        ASSERT_TRUE(text->Open());
        text->SetColors(new CColor("#000000"), new CColor("#C0E0FF"), true);
        text->SetHlitColors(new CColorPair(new CColor("#000000"), new CColor("#FFFF00")));
        text->SetHiliteWord("window");
        activate();
        text->Editor()->Where(0, 1);
        text->PlaceCaret();
        look("text_keystroke_start");
        bool partial = false;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            text->updates.clear();
            text->Edit(step.commands.c_str());
            const gui::test::Pixels typed = shot("text_keystroke_typed");
            for (const auto& [top, high] : text->updates) partial = partial || high < 100;
            const gui::test::Pixels full = look("text_keystroke_full");
            ASSERT_EQ(typed.width, full.width);
            ASSERT_EQ(typed.height, full.height);
            int32_t differ = 0;
            for (size_t i = 0; i < typed.argb.size(); ++i) differ += typed.argb[i] != full.argb[i];
            EXPECT_EQ(differ, 0);
        }
        EXPECT_TRUE(partial);
    }
}

}  // namespace textpaint_test
