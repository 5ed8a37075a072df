// A text window in an owner window that logs the notifications it gets, with a font whose
// lines are 10 pixels high, the shared caret, and helpers that point at a line and column and
// press, move and release the mouse through the layer's input queue.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "platform/gui/caret.h"
#include "platform/gui/testdriver.h"
#include "tests/support/scratch.h"
#include "tests/window/system/simpletest.h"
#include "window/editing/caret.h"
#include "window/editing/textwin.h"
#include "window/system/events/notify.h"

namespace textfix {

// What a notification carried when it arrived.
struct Seen {
    uint32_t code = 0;
    void* data1 = nullptr;
    void* data2 = nullptr;
};

class Owner : public CWindow {
public:
    explicit Owner(CReceiver* parent)
        : CWindow(parent, new CRect(100, 100, 400, 300), WDW_POPUP, "owner") {}
    bool OnEvent(CEvent* event) override {
        const uint32_t code = event->What();
        if (code < 0x8400 || code > 0x8440) return CWindow::OnEvent(event);
        Seen seen{code, nullptr, nullptr};
        if (CAtom* item = event->Item(); item && item->Isa(iNotify)) {
            seen.data1 = static_cast<CNotify*>(item)->Data1();
            seen.data2 = static_cast<CNotify*>(item)->Data2();
        }
        notes.push_back(seen);
        return false;
    }
    const Seen* find(uint32_t code) const {
        for (const Seen& s : notes) {
            if (s.code == code) return &s;
        }
        return nullptr;
    }
    std::vector<Seen> notes;
};

// The window's inner state, open to the tests.
class Text : public CTextWindow {
public:
    using CTextWindow::CTextWindow;
    struct Mark {
        int32_t begLine, begChar, endLine, endChar;
        bool operator==(const Mark&) const = default;
    };
    Mark mark() {
        MarkSelected();
        return {begMarkLine, begMarkChar, endMarkLine, endMarkChar};
    }
    CTimer* timer() const { return mouseTimer.Ptr(); }
    int32_t top() { return topLine(); }
    void scroll(int32_t lines) { scrollVertical(lines); }
    int32_t lineHigh() const { return delY; }
    int32_t high() const { return clientHigh; }
    bool byWord() const { return markByWord; }
    void markTo(int32_t begLine, int32_t begChar, int32_t endLine, int32_t endChar) {
        begMarkLine = begLine;
        begMarkChar = begChar;
        endMarkLine = endLine;
        endMarkChar = endChar;
        writeBlock();
    }
};

inline TPtr<CStrList> listOf(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList();
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

inline std::vector<std::string> linesOf(TPtr<CStrList> list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (bool more = list->GotoHead(); more; more = list->GotoNext())
        out.push_back(list->StrItem());
    return out;
}

class TextFixture : public simpletest::PaintingTest {
protected:
    void SetUp() override {
        PaintingTest::SetUp();
        CCaret::CreateInstance();
        // A steady caret, so that pixels read back do not depend on the clock.
        gui::SetCaretBlinkTime(0);
        // The size whose lines are 10 pixels high.
        for (uint16_t size = 6; size < 14; ++size) {
            lineFont = new CFont;
            ASSERT_TRUE(lineFont->Open(nullptr, "DejaVu Sans Mono", 0, 0, size, false));
            if (lineFont->GetTextHigh() >= kLineHigh) break;
        }
        ASSERT_EQ(lineFont->GetTextHigh(), kLineHigh);
        owner = new Owner(app);
        owner->SetColors(simpletest::colorOf(simpletest::black),
                         simpletest::colorOf(simpletest::white), false);
        ASSERT_TRUE(owner->Open());
    }

    void TearDown() override {
        for (TPtr<Text>& t : texts) t->Close();
        texts.clear();
        text = nullptr;
        owner->Close();
        owner = nullptr;
        if (CPreferences::GetInstance()) CPreferences::DeleteInstance();
        CCaret::DeleteInstance();
        gui::SetCaretBlinkTime(530);
        PaintingTest::TearDown();
    }

    // A text window at (left, 0) in the owner, open, active and painted; the first one made is
    // `text`.
    Text* make(const std::vector<std::string>& lines, int32_t width = 300, int32_t height = 100,
               int32_t left = 0) {
        TPtr<Text> window =
            new Text(owner.Ptr(), new CRect(left, 0, width, height), WDW_CHILD, "text");
        window->SetColors(simpletest::colorOf(simpletest::black),
                          simpletest::colorOf(simpletest::white), false);
        window->SetMarkColors(
            new CColorPair(simpletest::colorOf(simpletest::white), simpletest::colorOf(kMarkBack)));
        window->SetList(listOf(lines));
        window->SetFont(lineFont, false);
        EXPECT_TRUE(window->Open());
        texts.push_back(window);
        if (!text) text = window;
        CEvent::Send(window.Ptr(), window.Ptr(), WDE_ACTIVATE, nullptr, 0);
        pump();
        return window.Ptr();
    }

    // The client point over the left part of the character at the column of display line
    // `line` (as the window shows it now).
    TPtr<CPoint> at(int32_t line, int32_t column, Text* window = nullptr) {
        Text* w = window ? window : text.Ptr();
        std::string shown;
        if (w->WrapText()->GotoItem(line)) shown = w->WrapText()->StrItem();
        const int32_t from = w->GetLeftCol();
        int32_t x = CTextWindow::kMargin + 1;
        if (column > from) {
            x += lineFont->GetTextWide(shown.c_str() + from, int16_t(column - from));
        }
        return new CPoint(x, (line - w->top()) * w->lineHigh() + w->lineHigh() / 2);
    }
    TPtr<CPoint> screen(TPtr<CPoint> client, Text* window = nullptr) {
        TPtr<CPoint> point = new CPoint(client);
        (window ? window : text.Ptr())->ClientToScreen(point);
        return point;
    }

    void moveTo(TPtr<CPoint> client, Text* window = nullptr) {
        TPtr<CPoint> s = screen(client, window);
        gui::InputMouseMove(s->X(), s->Y());
        pump();
    }
    // Apart in time from the last press: never taken for a double click.
    void press(TPtr<CPoint> client, gui::Button button = gui::Button::Left) {
        clock.Advance(1000);
        moveTo(client);
        gui::InputButton(button, true);
        pump();
    }
    void release(gui::Button button = gui::Button::Left) {
        gui::InputButton(button, false);
        pump();
    }
    // One tick of the window's mouse timer.
    void tick() {
        clock.Advance(30);
        pump();
    }
    void dragTo(TPtr<CPoint> client) {
        moveTo(client);
        tick();
    }

    // The mouse timers of text windows in the application's list.
    int32_t mouseTimers() {
        int32_t n = 0;
        for (CItem* item = app->Timers()->HeadRaw(); item; item = item->NextRaw()) {
            if (static_cast<CTimer*>(item)->GetCommand() == WDE_TEXTMOUSETIME) ++n;
        }
        return n;
    }

    gui::test::Pixels shot(const char* name, Text* window = nullptr) {
        gui::test::Pixels pixels = shown(window ? window : text.Ptr());
        keep(pixels, name);
        return pixels;
    }

    // Preferences from a file holding the drag switch, for what reads them (the mouse, the
    // dialogs).
    void usePrefs(bool mouseDrag = false) {
        const std::string file = prefsDir / "prefs.kpf";
        tltest::WriteText(file, std::string("<?xml version=\"1.0\"?>\n<preferences><interface>"
                                            "<mousedrag>") +
                                    (mouseDrag ? "true" : "false") +
                                    "</mousedrag></interface></preferences>\n");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    }

    static constexpr int16_t kLineHigh = 10;
    // The background of marked text.
    static constexpr gui::COLORREF kMarkBack = gui::RGB(0, 0, 128);

    // The first and last x of line n's row (1 from the window's top) in the colour; -1 when
    // the row has none.
    static std::pair<int32_t, int32_t> spanOf(const gui::test::Pixels& p, int32_t row,
                                              gui::COLORREF color) {
        int32_t first = -1;
        int32_t last = -1;
        const int32_t y = (row - 1) * kLineHigh + 2;
        for (int32_t x = 0; x < p.width; ++x) {
            if ((p.ColorAt(x, y) & 0xFFFFFF) != (color & 0xFFFFFF)) continue;
            if (first < 0) first = x;
            last = x;
        }
        return {first, last};
    }

    tltest::ScratchDir prefsDir;

    TPtr<CFont> lineFont;
    TPtr<Owner> owner;
    TPtr<Text> text;
    std::vector<TPtr<Text>> texts;
};

}  // namespace textfix
