// The edit-field tests' fixture: a field on a pop-up host window, the shared caret made, and
// the field's command interpreter within reach.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gui/caret.h"
#include "platform/gui/testdriver.h"
#include "tests/window/system/apptest.h"
#include "window/editing/caret.h"
#include "window/editing/editwin.h"

namespace edittest {

// The field with its command interpreter within reach.
class Field : public CEditWindow {
public:
    using CEditWindow::CEditWindow;
    void run(const std::string& commands) { runCommands(commands); }
};

inline std::string cmd(uint8_t command) { return std::string(1, char(command)); }

class EditField : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CCaret::CreateInstance();
        // A steady caret, so that pixels read back do not depend on the clock.
        gui::SetCaretBlinkTime(0);
        // Shown, so that the mouse reaches it.
        app->SetCmdShow(gui::SW_SHOW);
        host = new CWindow(app, new CRect(10, 10, 400, 80), WDW_POPUP, "host");
        ASSERT_TRUE(host->Open());
    }
    void TearDown() override {
        if (field) field->Close();
        field = nullptr;
        if (host) host->Close();
        host = nullptr;
        if (TPtr<CTranslate> t = app->Translator()) t->ClearTranslate();
        CCaret::DeleteInstance();
        gui::SetCaretBlinkTime(530);
        AppTest::TearDown();
    }

    Field* make(const char* text, int32_t width = 300, uint32_t attributes = 0) {
        field = new Field(host.Ptr(), new CRect(5, 5, width, 0), attributes, text);
        EXPECT_TRUE(field->Open());
        return field.Ptr();
    }

    void activate() { CEvent::Send(field.Ptr(), field.Ptr(), WDE_ACTIVATE, nullptr, 0); }

    // A key event as the key translation delivers it.
    void key(uint32_t what, uint32_t code, uint32_t mods = 0) {
        CEvent::Send(field.Ptr(), field.Ptr(), 0, what, nullptr, 0, 0, code, mods, 0,
                     TPtr<CRect>(new CRect(0, 0, 0, 0)));
    }
    void type(const std::string& text) {
        for (char c : text) key(WDE_KEYDOWN, uint8_t(c));
    }

    // A point one pixel into the character at the column, on the screen.
    TPtr<CPoint> atColumn(int32_t column) {
        const std::string text = field->GetText();
        TPtr<CPoint> point =
            new CPoint(4 + field->GetFont()->GetTextWide(text.c_str(), int16_t(column)) + 1, 8);
        field->ClientToScreen(point);
        return point;
    }

    // The field's pixels, kept as a picture when the environment names a folder.
    gui::test::Pixels shot(const char* name) {
        pump();
        gui::test::Pixels pixels = gui::test::ReadWindow(field->GetWindowPtr());
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            gui::test::SavePng(pixels, (std::string(folder) + "/" + name + ".png").c_str());
        }
        return pixels;
    }

    TPtr<CWindow> host;
    TPtr<Field> field;
};

}  // namespace edittest
