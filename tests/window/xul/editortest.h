// The fixture of the editor widget's tests: a form with one editor 300 x 100 (ten rows) at the
// window's client origin and a box beside it, in a monospaced font 10 pixels high, so that
// positions are exact; helpers to fill it and to point at its characters.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gui/input.h"
#include "tests/window/xul/texttest.h"

namespace editortest {

inline TPtr<CStrList> linesOf(std::initializer_list<std::string> texts) {
    TPtr<CStrList> lines = new CStrList();
    for (const std::string& text : texts) lines->StrInsert(text.c_str(), atTail);
    return lines;
}

// Lines "line 1" ... "line n".
inline TPtr<CStrList> numbered(int32_t n) {
    TPtr<CStrList> lines = new CStrList();
    for (int32_t i = 1; i <= n; ++i)
        lines->StrInsert(("line " + std::to_string(i)).c_str(), atTail);
    return lines;
}

inline std::vector<std::string> textOf(TPtr<CStrList> list) {
    std::vector<std::string> out;
    for (bool more = list && list->GotoHead(); more; more = list->GotoNext()) {
        out.push_back(list->StrItem());
    }
    return out;
}

class EditorTest : public texttest::TextWidgetTest {
protected:
    void SetUp() override {
        TextWidgetTest::SetUp();
        // The size whose lines are 10 pixels high.
        for (uint16_t size = 6; size <= 10; ++size) {
            mono = new CFont();
            ASSERT_TRUE(mono->Open(nullptr, "DejaVu Sans Mono", 0, 0, size, false));
            if (mono->GetTextHigh() == 10) break;
        }
        ASSERT_EQ(mono->GetTextHigh(), 10);
        form = open(
            "<xul:editor id=\"e\" width=\"300\" height=\"104\"/>"
            "<xul:box id=\"b\" width=\"60\" height=\"104\"/>");
        editor = widget<CWEditor>(form, "e");
        ASSERT_TRUE(editor);
        editor->SetFont(mono, false);
    }
    void TearDown() override {
        gui::InputButton(gui::Button::Left, false);
        TextWidgetTest::TearDown();
    }

    // The lines given, the editor focused.
    void fill(TPtr<CStrList> lines) {
        editor->SetList(lines);
        form->SetKeyFocus(editor);
        pump();
    }
    std::vector<std::string> lines() { return textOf(editor->GetList()); }
    // The screen point one pixel into the character at the column of the view's row.
    TPtr<CPoint> at(int32_t row, int32_t column) {
        const int32_t advance = mono->GetTextWide("m", 1);
        TPtr<CPoint> point = new CPoint(editor->Left() + CWEditor::kMargin + column * advance + 1,
                                        editor->Top() + CWEditor::kTopMargin + row * 10 + 4);
        form->ClientToScreen(point);
        return point;
    }
    void moveTo(TPtr<CPoint> point) {
        gui::test::MouseMove(point->X(), point->Y());
        pump();
    }
    void button(bool down) {
        gui::InputButton(gui::Button::Left, down);
        pump();
    }
    // One poll of the form window: the mouse timer's tick.
    void tick() {
        clock.Advance(30);
        pump();
    }
    // The mark as "first line,column-last line,column".
    std::string mark() {
        if (!editor->MarkSelected()) return "none";
        int32_t begLine = 0;
        int16_t begCol = 0;
        int32_t endLine = 0;
        int16_t endCol = 0;
        editor->Editor()->GetBlock(begLine, begCol, endLine, endCol);
        return std::to_string(begLine) + "," + std::to_string(begCol) + "-" +
               std::to_string(endLine) + "," + std::to_string(endCol);
    }

    TPtr<CFont> mono;
    TPtr<CFormWindow> form;
    CWEditor* editor = nullptr;
};

}  // namespace editortest
