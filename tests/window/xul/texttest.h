// The fixture of the text widgets' tests: a form window over inline markup, the shared caret
// (steady, so that pixels do not depend on the clock), the widget-timer list, and key bindings
// that give each editor command byte to itself, so that a test types commands as the key
// translation delivers them.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/caret.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/msgbox.h"
#include "tests/window/xul/xultest.h"
#include "window/editing/caret.h"
#include "window/editing/commands.h"
#include "window/system/graphics/keys.h"

namespace texttest {

inline std::string cmd(uint8_t command) { return std::string(1, char(command)); }

class TextWidgetTest : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        CCaret::CreateInstance();
        gui::SetCaretBlinkTime(0);
        gui::ClearMessageBoxAnswers();
        timers = new CWTimers;
        TPtr<CTranslate> translator = app->Translator();
        for (int32_t code = 0x80; code <= ED_LASTCOMMAND; ++code) {
            const int16_t n = translator->SetTranslateInput(char(code), ntPlain);
            ASSERT_GE(n, 0);
            ASSERT_TRUE(translator->SetTranslateOutput(char(code), n));
        }
    }
    void TearDown() override {
        for (TPtr<CFormWindow>& window : windows) {
            if (window) window->Close();
        }
        FormTest::TearDown();
        timers = nullptr;
        CCaret::DeleteInstance();
        gui::SetCaretBlinkTime(530);
        gui::ClearMessageBoxAnswers();
    }

    // A form window over the markup, open, its widgets laid out.
    TPtr<CFormWindow> open(const std::string& inner, const std::string& rootAttributes = "") {
        const std::string name = "text" + std::to_string(windows.size());
        Write(forms, name + ".xul", xultest::Form(inner, rootAttributes));
        TPtr<CFormWindow> window = Window(name.c_str());
        EXPECT_TRUE(window->Open());
        pump();
        return window;
    }

    template <class W>
    static W* widget(CFormWindow* window, const char* id) {
        CWidget* found = ById(window->Document(), id);
        return found && found->Isa(W::kType) ? static_cast<W*>(found) : nullptr;
    }

    // One key down as the form window sends it: the identifier and the modifier list.
    static void keyDown(CWidget* widget, const std::string& identifier,
                        const char* modifiers = "") {
        TPtr<CKeyboardEvent> key = new CKeyboardEvent;
        key->InitKeyboardEvent("keydown", false, false, identifier.c_str(), 0, modifiers);
        widget->DispatchEvent(key.Ptr());
    }
    // Types the bytes: each ASCII character and command byte as a key of its own, each
    // character beyond ASCII as one key.
    static void type(CWidget* widget, const std::string& keys) {
        for (size_t at = 0; at < keys.size();) {
            size_t n = 1;
            const auto lead = uint8_t(keys[at]);
            if (lead >= 0xC2 && lead <= 0xF4) n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            keyDown(widget, keys.substr(at, n));
            at += n;
        }
    }
    // A custom event of the type ("widget.cut" and the like) to the widget.
    static void custom(CWidget* widget, const char* type) {
        TPtr<CCustomEvent> event = new CCustomEvent;
        event->InitCustomEventNS("", type, true, true, nullptr);
        widget->DispatchEvent(event.Ptr());
    }
    static void click(CWidget* widget, int32_t detail) {
        TPtr<CMouseEvent> event = new CMouseEvent;
        event->InitMouseEvent("click", true, true, detail, 0, 0, 0, 0, false, false, false, false,
                              0, TPtr<CNode>());
        widget->DispatchEvent(event.Ptr());
    }
    // The clipboard's lines joined with "|".
    std::string clipboard() {
        TPtr<CStrList> lines = system->Clipboard()->GetClipboard();
        std::string joined;
        for (int32_t n = 1; lines && n <= lines->Number(); ++n) {
            joined += (n > 1 ? "|" : "") + std::string(lines->StrItem(n));
        }
        return joined;
    }

    TPtr<CWTimers> timers;
};

}  // namespace texttest
