// The text-window tests' fixture: a text window on a pop-up host, in a monospaced font 10
// pixels high, with its protected state and the clip rectangles of its paints within reach.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/caret.h"
#include "platform/gui/message.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "tests/window/system/apptest.h"
#include "window/editing/caret.h"
#include "window/editing/textwin.h"
#include "window/system/graphics/canvas.h"

namespace textwintest {

class Text : public CTextWindow {
public:
    using CTextWindow::adjustCaret;
    using CTextWindow::CTextWindow;
    using CTextWindow::topLine;

    bool paint(TPtr<CCanvas> canvas) override {
        TPtr<CRect> clip = canvas->GetClipRect();
        clips.push_back({clip->Top(), clip->High()});
        gui::RECT update{};
        gui::GetUpdateRect(GetWindowPtr(), &update, false);
        updates.push_back({update.top, update.bottom - update.top});
        return CTextWindow::paint(canvas);
    }
    int32_t lineHigh() const { return delY; }
    int32_t rows() const { return page(); }
    std::string caption() { return GetText(); }

    // The top and height of the clip of every paint since the last clear. A window drawn
    // through its own picture draws the whole picture each time: the part the paint shows on
    // the screen is the update rectangle, kept beside it.
    std::vector<std::pair<int32_t, int32_t>> clips;
    std::vector<std::pair<int32_t, int32_t>> updates;
};

// Lines "line 1" ... "line n".
inline TPtr<CStrList> numbered(int32_t n) {
    TPtr<CStrList> lines = new CStrList();
    for (int32_t i = 1; i <= n; ++i)
        lines->StrInsert(("line " + std::to_string(i)).c_str(), atTail);
    return lines;
}

inline TPtr<CStrList> linesOf(std::initializer_list<const char*> texts) {
    TPtr<CStrList> lines = new CStrList();
    for (const char* text : texts) lines->StrInsert(text, atTail);
    return lines;
}

inline std::vector<std::string> textOf(TPtr<CStrList> list) {
    std::vector<std::string> out;
    for (bool more = list->GotoHead(); more; more = list->GotoNext())
        out.push_back(list->StrItem());
    return out;
}

class TextWindow : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CCaret::CreateInstance();
        // A steady caret, so that pixels read back do not depend on the clock.
        gui::SetCaretBlinkTime(0);
        gui::ClearMessageBoxAnswers();
        app->SetCmdShow(gui::SW_SHOW);
        host = new CWindow(app, new CRect(10, 10, 420, 160), WDW_POPUP, "host");
        ASSERT_TRUE(host->Open());
        // The size whose lines are 10 pixels high.
        for (uint16_t size = 6; size <= 10; ++size) {
            font = new CFont();
            ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans Mono", 0, 0, size, false));
            if (font->GetTextHigh() == 10) break;
        }
        ASSERT_EQ(font->GetTextHigh(), 10);
    }
    void TearDown() override {
        if (text) text->Close();
        text = nullptr;
        if (host) host->Close();
        host = nullptr;
        if (TPtr<CTranslate> t = app->Translator()) t->ClearTranslate();
        gui::ClearMessageBoxAnswers();
        CCaret::DeleteInstance();
        gui::SetCaretBlinkTime(530);
        AppTest::TearDown();
    }

    // A window of ten rows of text (its client 100 pixels high) over the lines.
    Text* make(TPtr<CStrList> lines, const char* title = "T", bool editable = true,
               int32_t width = 300) {
        text = new Text(host.Ptr(), new CRect(5, 5, width, 100), WDW_CHILD, lines, title, editable);
        text->SetFont(font, false);
        EXPECT_TRUE(text->Open());
        pump();
        text->clips.clear();
        text->updates.clear();
        return text.Ptr();
    }

    void activate() { CEvent::Send(text.Ptr(), text.Ptr(), WDE_ACTIVATE, nullptr, 0); }

    // A key event as the key translation delivers it.
    bool key(uint32_t what, uint32_t code, uint32_t mods = 0) {
        return CEvent::Send(text.Ptr(), text.Ptr(), 0, what, nullptr, 0, 0, code, mods, 0,
                            TPtr<CRect>(new CRect(0, 0, 0, 0)));
    }

    // The window's pixels, kept as a picture when the environment names a folder.
    gui::test::Pixels shot(const char* name) {
        pump();
        gui::test::Pixels pixels = gui::test::ReadWindow(text->GetWindowPtr());
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            gui::test::SavePng(pixels, (std::string(folder) + "/" + name + ".png").c_str());
        }
        return pixels;
    }

    TPtr<CWindow> host;
    TPtr<CFont> font;
    TPtr<Text> text;
};

}  // namespace textwintest
