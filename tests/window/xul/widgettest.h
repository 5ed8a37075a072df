// Shared pieces of the widget tests: a fixture with a folder of images on the images path,
// forms opened from their inner markup over a white background with black text, the mouse
// moved and pressed at a point of a form, what the window shows, and where the dark pixels of a
// band of it lie.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gui/driver.h"
#include "platform/gui/testdriver.h"
#include "tests/window/system/canvastest.h"
#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/xultest.h"

namespace widgettest {

// The horizontal extent of the dark pixels of a rectangle of a picture; first > last when
// there are none.
struct Extent {
    int32_t first = INT32_MAX;
    int32_t last = INT32_MIN;
    bool Empty() const { return first > last; }
};

inline bool Dark(gui::COLORREF c) {
    return gui::GetRValue(c) < 128 && gui::GetGValue(c) < 128 && gui::GetBValue(c) < 128;
}

inline Extent DarkColumns(const gui::test::Pixels& shot, int32_t x, int32_t y, int32_t w,
                          int32_t h) {
    Extent found;
    for (int32_t row = std::max(0, y); row < std::min(shot.height, y + h); ++row) {
        for (int32_t column = std::max(0, x); column < std::min(shot.width, x + w); ++column) {
            if (!Dark(shot.ColorAt(column, row))) continue;
            found.first = std::min(found.first, column);
            found.last = std::max(found.last, column);
        }
    }
    return found;
}

// The same for rows.
inline Extent DarkRows(const gui::test::Pixels& shot, int32_t x, int32_t y, int32_t w, int32_t h) {
    Extent found;
    for (int32_t row = std::max(0, y); row < std::min(shot.height, y + h); ++row) {
        for (int32_t column = std::max(0, x); column < std::min(shot.width, x + w); ++column) {
            if (!Dark(shot.ColorAt(column, row))) continue;
            found.first = std::min(found.first, row);
            found.last = std::max(found.last, row);
        }
    }
    return found;
}

// The edge a widget shows. The drawing layer leaves the far corner of a rectangle out: the right
// rim stands at left + wide - 2. A raised edge is dark at the right rim and light at the left; a
// sunken one dark just inside its left rim; a flat one neither.
inline std::string EdgeOf(const gui::test::Pixels& shot, CWidget* w) {
    const int32_t middle = w->Top() + w->High() / 2;
    if (Dark(shot.ColorAt(w->Left() + 1, middle))) return "sunken";
    if (Dark(shot.ColorAt(w->Left() + w->Wide() - 2, middle))) return "raised";
    return "flat";
}

// Whether the mark box at a check box's corner holds dark pixels inside its rim.
inline bool Marked(const gui::test::Pixels& shot, CWidget* box) {
    return !DarkColumns(shot, box->Left() + 4, box->Top() + 4, 11, 11).Empty();
}

class WidgetTest : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        system->ImagesPath(images.Path().c_str());
    }

    // The form of the inner markup, opened; the root's attributes add to a white background
    // and black text.
    TPtr<CFormWindow> Open(const char* name, const std::string& inner,
                           const std::string& rootAttributes = "") {
        Write(forms, std::string(name) + ".xul",
              xultest::Form(inner, "bgcolor=\"white\" color=\"black\" " + rootAttributes));
        TPtr<CFormWindow> form = Window(name);
        EXPECT_TRUE(form->Open()) << name;
        pump();
        return form;
    }
    // What the window shows now, kept as a picture named after the test when asked for
    // (TOLVANE_TEST_SHOTS).
    gui::test::Pixels Shown(CWindow* window, const char* name) {
        pump();
        const gui::test::Pixels shot = gui::test::ReadWindow(window->GetWindowPtr());
        edgestest::keep(shot, name);
        return shot;
    }
    CWidget* W(CFormWindow* form, const char* id) { return ById(form->Document(), id); }
    // The number of code runs whose text ends with the code.
    int32_t Runs(const std::string& code) {
        return int32_t(
            std::count_if(zintra->codes.begin(), zintra->codes.end(), [&](const std::string& run) {
                return run.size() >= code.size() &&
                       run.compare(run.size() - code.size(), code.size(), code) == 0;
            }));
    }

    // The mouse to the client point of the form.
    void PointAt(CWindow* form, int32_t x, int32_t y) {
        TPtr<CPoint> place = new CPoint(x, y);
        form->ClientToScreen(place);
        gui::test::MouseMove(place->X(), place->Y());
        pump();
    }
    // Presses a second apart: never a double click.
    void Press(bool down, gui::Button which = gui::Button::Left) {
        if (down) clock.Advance(1000);
        gui::InputButton(which, down);
        pump();
    }
    void ClickAt(CWindow* form, int32_t x, int32_t y) {
        PointAt(form, x, y);
        Press(true);
        Press(false);
    }

    tltest::ScratchDir images;
};

}  // namespace widgettest
