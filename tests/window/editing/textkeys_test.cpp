// Keys and editing in the text window: the key buffer's prefixes, what a key repaints, text
// run through Edit, cutting and pasting marked text, and the edit menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/scroll.h"
#include "platform/gui/window.h"
#include "tests/window/editing/textwintest.h"
#include "window/editing/commands.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"

namespace textkeys_test {

using textwintest::linesOf;
using textwintest::numbered;
using textwintest::Text;
using textwintest::textOf;
using textwintest::TextWindow;

// The two ways a paste comes: the edit menu's Paste and the engine's pasteBlock (Ctrl+V in the
// sample).
const struct {
    const char* name;
    std::function<void(Text&)> paste;
} kPasteWays[] = {
    {"the edit menu",
     [](Text& window) { CEvent::Send(&window, &window, WDE_EDITPASTE, nullptr, 0); }},
    {"the engine's command", [](Text& window) { window.Edit(char(ED_PASTEBLOCK)); }},
};

TEST_F(TextWindow, ModifiersPutAPrefixBeforeTheFirstKey) {
    // A binding that is never completed keeps what was typed in the buffer.
    for (const char* keys : {"\x02KQ", "\x0AKQ"}) {
        const int16_t n = app->Translator()->SetTranslateInput(keys, ntPlain);
        ASSERT_GE(n, 0);
        ASSERT_TRUE(app->Translator()->SetTranslateOutput(char(ED_FIRSTINLINE), n));
    }
    make(numbered(3));
    struct Case {
        const char* name;
        uint32_t mods;
        std::string pending;
    };
    const Case cases[] = {
        {"ctrl", WDK_CTRL, "\x02K"},
        {"ctrl and shift", WDK_CTRL | WDK_SHIFT, "\x0AK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key(WDE_KEYDOWN, 'k', c.mods);
        EXPECT_EQ(std::string(text->PendingKeys()), c.pending);
        // A key no binding can follow with clears the buffer.
        key(WDE_KEYDOWN, 'z');
        EXPECT_EQ(std::string(text->PendingKeys()), "");
    }
}

// Only the caret's line reaches the screen; the rest of the picture stays as it was. The first
// change of a clean text adds "*" to the caption, which repaints the whole window once.
TEST_F(TextWindow, APlainKeyRepaintsOnlyTheCaretsLine) {
    make(numbered(12));
    activate();
    text->Edit(char(ED_DOWNLINE));
    key(WDE_KEYDOWN, 'x');
    pump();
    const gui::test::Pixels before = shot("text_key_before");
    text->updates.clear();
    key(WDE_KEYDOWN, 'y');
    pump();
    EXPECT_EQ(textOf(text->GetList())[1], "xyline 2");
    ASSERT_FALSE(text->updates.empty());
    for (const auto& [top, high] : text->updates) {
        EXPECT_EQ(top, text->lineHigh());
        EXPECT_EQ(high, text->lineHigh());
    }
    const gui::test::Pixels after = shot("text_key_after");
    ASSERT_EQ(after.argb.size(), before.argb.size());
    int32_t changedFirst = after.height;
    int32_t changedLast = -1;
    for (int32_t y = 0; y < after.height; ++y) {
        for (int32_t x = 0; x < after.width; ++x) {
            if (after.At(x, y) == before.At(x, y)) continue;
            changedFirst = std::min(changedFirst, y);
            changedLast = std::max(changedLast, y);
        }
    }
    EXPECT_GE(changedFirst, text->lineHigh());
    EXPECT_LT(changedLast, 2 * text->lineHigh());
}

TEST_F(TextWindow, EscapeIsLeftToTheWindowSystem) {
    make(numbered(2));
    EXPECT_FALSE(key(WDE_CMDKEY, WDE_ESCAPE));
    EXPECT_EQ(textOf(text->GetList())[0], "line 1");
}

TEST_F(TextWindow, EditRunsEveryByteOfALongText) {
    make(linesOf({""}));
    const std::string typed(200, 'a');
    text->Edit(typed.c_str());
    EXPECT_EQ(textOf(text->GetList())[0], typed);
    EXPECT_EQ(std::string(text->PendingKeys()), "");
    // Split-line bytes break lines.
    text->Edit((std::string("b") + CTextWindow::NewLine() + "c").c_str());
    EXPECT_EQ(textOf(text->GetList()), (std::vector<std::string>{typed + "b", "c"}));
}

// The window runs the editing engine: with word wrap on, a move to the end of a text longer
// than the page and typing there keep the caret on the page. The window is as narrow as three
// letters and its bar, so that the text wraps a word to a line.
TEST_F(TextWindow, WrappedTextKeepsTheCaretOnThePage) {
    const char* words = "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx";
    make(linesOf({words}), "T", true,
         3 * font->GetTextWide("a", 1) + gui::GetSystemMetrics(gui::SM_CXVSCROLL));
    text->Wrap(true);
    text->Edit(char(ED_TOPOFBUFFER));
    ASSERT_TRUE(text->VScrollShown());
    ASSERT_EQ(text->WrapText()->GetLineNr(), 24);
    ASSERT_EQ(text->rows(), 10);
    text->Edit((std::string(1, char(ED_BOTTOMOFBUFFER)) + "XY").c_str());
    EXPECT_EQ(textOf(text->GetList())[0], std::string(words, std::strlen(words) - 2) + "XYxx");
    EXPECT_EQ(text->topLine(), 16);
    EXPECT_EQ(text->Where()->Y() - text->topLine(), 9);
    shot("text_wrap_bottom");
}

// Typing over text leaves the block where it was, inside the new character: neither the
// engine's block deletion nor the edit menu's cut takes part of that character.
TEST_F(TextWindow, ABlockTypedOverIsCutBetweenCharacters) {
    const std::string e = "\xC3\xA9";
    // Mark the end, left, overwrite, type "é", left, mark the beginning.
    const std::string marked = "\xA1\x9E\x87\xD8" + e + "\x9E\xA0";
    for (const bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "the edit menu's cut" : "the engine's block deletion");
        make(linesOf({"ab"}));
        CSystem::GetInstance()->Clipboard()->PutClipboard("-");
        text->Where(new CPoint(1, 1));
        text->Edit((marked + (menu ? "" : "\xA6")).c_str());
        if (menu) CEvent::Send(text.Ptr(), text.Ptr(), WDE_EDITCUT, nullptr, 0);
        EXPECT_EQ(textOf(text->GetList()), std::vector<std::string>{e + "b"});
        // The cut block is empty: the clipboard holds no text after it.
        EXPECT_EQ(textOf(CSystem::GetInstance()->Clipboard()->GetClipboard()),
                  menu ? std::vector<std::string>{} : std::vector<std::string>{"-"});
    }
}

TEST_F(TextWindow, CuttingThreeLinesJoinsTheHeadAndTheTail) {
    make(linesOf({"alpha", "bravo", "charlie", "delta", "echo"}));
    // "ph" .. "char" marked; the caret two lines below the block.
    text->Editor()->SetBlock(1, 2, 3, 4);
    text->Where(new CPoint(1, 5));
    TPtr<CStrList> cut = text->cutMarkedBlock();
    ASSERT_TRUE(cut);
    EXPECT_EQ(textOf(cut), (std::vector<std::string>{"pha", "bravo", "char"}));
    EXPECT_EQ(textOf(text->GetList()), (std::vector<std::string>{"allie", "delta", "echo"}));
    EXPECT_EQ(text->Where()->Y(), 3);
    EXPECT_EQ(text->Where()->X(), 1);
}

// The text's own dirty state is what a saving host reads, and the caption shows it at once.
TEST_F(TextWindow, CuttingWithinOneLineMarksTheTextChanged) {
    make(linesOf({"one two three"}));
    ASSERT_FALSE(text->IsDirty());
    text->Editor()->SetBlock(1, 4, 1, 8);
    CEvent::Send(text.Ptr(), text.Ptr(), WDE_EDITCUT, nullptr, 0);
    EXPECT_EQ(textOf(text->GetList())[0], "one three");
    EXPECT_TRUE(text->IsDirty());
    EXPECT_EQ(textOf(CSystem::GetInstance()->Clipboard()->GetClipboard())[0], "two ");
    EXPECT_EQ(text->caption(), "* T");
}

TEST_F(TextWindow, PastingTwoLinesSplitsTheLineAndMarksThem) {
    make(linesOf({"headtail", "next"}));
    CSystem::GetInstance()->Clipboard()->PutClipboard(linesOf({"AB", "CD"}));
    text->Editor()->Where(4, 0);
    CEvent::Send(text.Ptr(), text.Ptr(), WDE_EDITPASTE, nullptr, 0);
    EXPECT_EQ(textOf(text->GetList()), (std::vector<std::string>{"headAB", "CDtail", "next"}));
    EXPECT_TRUE(text->MarkSelected());
    int32_t begLine = 0, endLine = 0;
    int16_t begCol = 0, endCol = 0;
    text->Editor()->GetBlock(begLine, begCol, endLine, endCol);
    EXPECT_EQ(begLine, 1);
    EXPECT_EQ(begCol, 4);
    EXPECT_EQ(endLine, 2);
    EXPECT_EQ(endCol, 2);
    EXPECT_EQ(text->Where()->Y(), 2);
    EXPECT_EQ(text->Where()->X(), 2);
    EXPECT_TRUE(text->IsDirty());
    EXPECT_EQ(text->caption(), "* T");
}

// The vertical bar follows the text's length as soon as an edit changes it, whichever way the
// lines came or went: a long paste at the end of a short text shows it, with its range and its
// place at once, and a cut of those lines hides it again.
TEST_F(TextWindow, TheVerticalBarFollowsAnEditThatChangesTheNumberOfLines) {
    for (const auto& way : kPasteWays) {
        SCOPED_TRACE(way.name);
        make(linesOf({"short", "text"}));
        ASSERT_FALSE(text->VScrollShown());
        CSystem::GetInstance()->Clipboard()->PutClipboard(numbered(3000));
        text->Editor()->Where(4, 1);
        text->Where(new CPoint(4, 2));
        way.paste(*text);
        ASSERT_EQ(text->GetList()->Number(), 3001);
        EXPECT_TRUE(text->VScrollShown());
        int32_t low = 0, high = 0;
        gui::GetScrollRange(text->GetWindowPtr(), gui::SB_VERT, &low, &high);
        EXPECT_EQ(high, text->WrapText()->GetLineNr());
        // Where the paste left the view, as far as the bar goes.
        EXPECT_EQ(gui::GetScrollPos(text->GetWindowPtr(), gui::SB_VERT),
                  std::min(text->topLine(), high - text->rows() + 1));
        // Cut again, the lines take the bar with them.
        CEvent::Send(text.Ptr(), text.Ptr(), WDE_EDITCUT, nullptr, 0);
        EXPECT_EQ(text->GetList()->Number(), 2);
        EXPECT_FALSE(text->VScrollShown());
        text->Close();
    }
}

// A paste never makes a line longer than the book stores: a joined line that would be is cut as
// the clipboard cuts its own, after 1023 bytes or, from 512 on, at a blank (which goes). The
// edit menu's Paste and the engine's pasteBlock (Ctrl+V in the sample) cut alike, and every
// byte pasted is kept.
TEST_F(TextWindow, PastingALongLineCutsItAsTheClipboardCutsItsOwn) {
    const std::string word(1100, 'x');
    const std::string heads(600, 'h');
    const std::string ys(500, 'y');
    const struct {
        const char* name;
        std::string line;
        int32_t column;
        std::string clip;
        std::vector<std::string> after;
        int32_t begLine, begCol, endLine, endCol;
    } cases[] = {
        {"a long word after a short line",
         "abc",
         3,
         word,
         {"abc" + std::string(1020, 'x'), "xxx", std::string(77, 'x'), "next"},
         1,
         3,
         3,
         77},
        {"a head of 600 bytes and a blank",
         heads + " tail",
         605,
         ys,
         {heads, "tail" + ys, "next"},
         2,
         4,
         2,
         504},
        {"a short paste is not cut", "abc", 1, "ZZ", {"aZZbc", "next"}, 1, 1, 1, 3},
    };
    for (const auto& way : kPasteWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            make(linesOf({c.line.c_str(), "next"}), "T", true, 300);
            CSystem::GetInstance()->Clipboard()->PutClipboard(c.clip.c_str());
            text->Editor()->Where(c.column, 0);
            text->Where(new CPoint(c.column, 1));
            way.paste(*text);
            const std::vector<std::string> lines = textOf(text->GetList());
            EXPECT_EQ(lines, c.after);
            for (const std::string& line : lines) EXPECT_LE(line.size(), 1023u);
            int32_t begLine = 0, endLine = 0;
            int16_t begCol = 0, endCol = 0;
            text->Editor()->GetBlock(begLine, begCol, endLine, endCol);
            EXPECT_EQ(begLine, c.begLine);
            EXPECT_EQ(begCol, c.begCol);
            EXPECT_EQ(endLine, c.endLine);
            EXPECT_EQ(endCol, c.endCol);
            text->Close();
        }
    }
}

// Typing into a full line is refused, as the book could not store the line: the caption says
// so, with word wrap on or off, until the next key.
TEST_F(TextWindow, TypingIntoAFullLineSaysWhyInTheCaption) {
    const std::string full(1023, 'a');
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        make(linesOf({full.c_str()}));
        text->Wrap(wrap);
        text->Edit(char(ED_LASTINLINE));
        if (wrap) text->Edit(char(ED_BOTTOMOFBUFFER));
        text->Edit(char(ED_LASTINLINE));
        const uint64_t beeps = gui::test::Beeps();
        key(WDE_KEYDOWN, 'x');
        EXPECT_EQ(textOf(text->GetList())[0], full);
        EXPECT_EQ(gui::test::Beeps(), beeps + 1);
        const std::string prefix = wrap ? "W " : "";
        EXPECT_EQ(text->caption(), prefix + "T - a line holds at most 1023 characters");
        shot(wrap ? "text_line_full_wrapped" : "text_line_full");
        text->Edit(char(ED_LEFTCHAR));
        EXPECT_EQ(text->caption(), prefix + "T");
        text->Close();
    }
}

// The caret after a paste stands after the pasted text as its line shows it, measured in a
// font whose letters differ in width.
TEST_F(TextWindow, PastingMeasuresTheCaretAlongItsLine) {
    struct Case {
        const char* name;
        std::vector<std::string> pasted;
        std::string before;
    };
    const Case cases[] = {
        {"one line", {"ii"}, "iiiiii"},
        {"two lines", {"WW", "ii"}, "ii"},
    };
    TPtr<CFont> sans = new CFont();
    ASSERT_TRUE(sans->Open(nullptr, "DejaVu Sans", 0, 0, 10, false));
    ASSERT_NE(sans->GetTextWide("i", 1), sans->GetTextWide("M", 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(linesOf({"iiiiiiii", "next"}));
        text->SetFont(sans, false);
        TPtr<CStrList> pasted = new CStrList();
        for (const std::string& line : c.pasted) pasted->StrInsert(line.c_str(), atTail);
        CSystem::GetInstance()->Clipboard()->PutClipboard(pasted);
        text->Editor()->Where(4, 0);
        CEvent::Send(text.Ptr(), text.Ptr(), WDE_EDITPASTE, nullptr, 0);
        EXPECT_EQ(text->Where()->X(), int32_t(c.before.size()));
        EXPECT_EQ(
            text->GetCaretPos()->X(),
            CTextWindow::kMargin + sans->GetTextWide(c.before.c_str(), int16_t(c.before.size())));
        text->Close();
    }
}

// Words "s0001 s0002 ..." cut to size: blanks every sixth byte, where a paste may cut its lines.
std::string words(size_t size) {
    std::string text;
    for (int32_t n = 1; text.size() < size; ++n) {
        char word[16];
        std::snprintf(word, sizeof word, "s%04d ", int(n));
        text += word;
    }
    text.resize(size);
    return text;
}

size_t nonBlanks(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
}

// A paste leaves the caret right after the last character it put in, however its lines were
// cut (at blanks, which go, or after 1023 bytes) and wherever it went in, so that a key typed
// next follows the pasted text. With word wrap on, a paste whose text needs the vertical bar
// is narrowed by the bar and wrapped again: the caret goes along to the same character, and
// stays on the page. Ctrl+V is bound in the sample to pasteBlock then jumpBlockEnd.
TEST_F(TextWindow, APasteLeavesTheCaretAfterWhatItPasted) {
    const struct {
        const char* name;
        std::function<void(Text&)> paste;
    } ways[] = {
        {"the edit menu",
         [](Text& window) { CEvent::Send(&window, &window, WDE_EDITPASTE, nullptr, 0); }},
        {"Ctrl+V's commands",
         [](Text& window) {
             window.Edit((std::string(1, char(ED_PASTEBLOCK)) + char(ED_JUMPBLOCKEND)).c_str());
         }},
    };
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int32_t column;  // on the first line
        std::string clip;
    };
    const std::vector<std::string> two = {"first line", "second"};
    std::vector<std::string> twenty;
    for (int32_t n = 1; n <= 20; ++n) twenty.push_back("line " + std::to_string(n));
    // The clips' sizes leave a whole word last: no blank at the end to be cut away.
    const Case cases[] = {
        {"a short paste", two, 10, words(41)},
        {"one line of 359", two, 10, words(359)},
        {"cut at blanks into 3 lines", two, 10, words(1295)},
        {"cut at blanks into 4 lines", two, 10, words(1895)},
        {"cut at blanks into 5 lines", two, 10, words(2513)},
        {"cut without blanks after 1023 bytes", two, 10, std::string(2000, 'x')},
        {"in the middle of a line", two, 5, words(1895)},
        {"into a text that has the bar already", twenty, 6, words(1895)},
    };
    for (const bool wrap : {false, true}) {
        for (const auto& way : ways) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(wrap ? "wrapped, " : "unwrapped, ") + way.name + ": " +
                             c.name);
                TPtr<CStrList> lines = new CStrList();
                for (const std::string& line : c.lines) lines->StrInsert(line.c_str(), atTail);
                make(lines);
                text->Wrap(wrap);
                CSystem::GetInstance()->Clipboard()->PutClipboard(c.clip.c_str());
                text->Editor()->Where(c.column, 0);
                text->Where(new CPoint(c.column, 1));
                way.paste(*text);
                const int32_t row = text->Where()->Y() - text->topLine();
                EXPECT_GE(row, 0);
                EXPECT_LT(row, text->rows());
                key(WDE_KEYDOWN, 'Z');
                std::string all;
                for (const std::string& line : textOf(text->GetList())) all += line + "\n";
                const size_t z = all.find('Z');
                ASSERT_NE(z, std::string::npos);
                const std::string before = all.substr(0, z);
                EXPECT_EQ(
                    nonBlanks(before) - size_t(std::count(before.begin(), before.end(), '\n')),
                    nonBlanks(c.lines[0].substr(0, size_t(c.column))) + nonBlanks(c.clip));
                EXPECT_EQ(all.substr(z + 1, c.lines[0].size() - size_t(c.column)),
                          c.lines[0].substr(size_t(c.column)));
                text->Close();
            }
        }
    }
}

// The edit menu's Undo, and a key bound to the engine's undo commands (which have no action of
// their own), show the Undo box and change nothing.
TEST_F(TextWindow, UndoOnlyShowsItsBox) {
    ASSERT_TRUE(app->Translator()->AssignKeys("^,Z", "unDoDamage"));
    ASSERT_TRUE(app->Translator()->AssignKeys("^,Y", "unDoDelete"));
    const struct {
        const char* name;
        std::function<void(CTextWindow&)> undo;
    } cases[] = {
        {"the Undo command",
         [](CTextWindow& window) { CEvent::Send(&window, &window, WDE_EDITUNDO, nullptr, 0); }},
        {"Ctrl+Z bound to unDoDamage", [&](CTextWindow&) { key(WDE_KEYDOWN, 'z', WDK_CTRL); }},
        {"Ctrl+Y bound to unDoDelete", [&](CTextWindow&) { key(WDE_KEYDOWN, 'y', WDK_CTRL); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(linesOf({"keep"}));
        gui::QueueMessageBoxAnswer(gui::IDCANCEL);
        c.undo(*text);
        // The box took the queued answer.
        EXPECT_EQ(gui::MessageBox(0, "next", "next", gui::MB_OKCANCEL), gui::IDOK);
        EXPECT_EQ(textOf(text->GetList())[0], "keep");
        EXPECT_FALSE(text->IsDirty());
        EXPECT_EQ(std::string(text->PendingKeys()), "");
        text->Close();
    }
}

TEST_F(TextWindow, AFoundWordIsHighlightedATextWithABlankIsNot) {
    make(linesOf({"abc x abc", "a b"}));
    struct Case {
        const char* name;
        const char* find;
        const char* highlight;
    };
    const Case cases[] = {
        {"one word", "abc", "abc"},
        {"with a blank", "a b", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->Editor()->SetFindArg(c.find);
        text->Edit(char(ED_REPEATFIND));
        EXPECT_EQ(text->GetHiliteWord(), c.highlight);
    }
}

}  // namespace textkeys_test
