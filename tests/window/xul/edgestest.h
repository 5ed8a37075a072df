// The form whose painting the tests look at in debug mode, where every box is outlined on its
// rectangle's rim (columns green, rows blue) over the form's white background, and the check
// that the outlines stand where the layout put the boxes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gui/testdriver.h"
#include "tests/window/xul/xultest.h"

namespace edgestest {

inline const std::string kEdgesForm = xultest::Form(
    "<xul:vbox id=\"column\" margins=\"6,4\">"
    "<xul:box id=\"one\" width=\"80\" height=\"30\"/>"
    "<xul:box id=\"two\" width=\"50\" height=\"20\"/></xul:vbox>"
    "<xul:box id=\"side\" width=\"40\" height=\"70\"/>",
    "bgcolor=\"white\" margins=\"5\"");

// Keeps the picture to look at when the environment names a folder.
inline void keep(const gui::test::Pixels& pixels, const char* name) {
    if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
        gui::test::SavePng(pixels, (std::string(folder) + "/" + name + ".png").c_str());
    }
}

inline void expectEdges(const gui::test::Pixels& shot, CDocument* form) {
    ASSERT_GT(shot.width, 0);
    const struct {
        const char* id;
        gui::COLORREF color;
    } boxes[] = {
        {"column", gui::RGB(0, 255, 0)},
        {"one", gui::RGB(0, 0, 255)},
        {"two", gui::RGB(0, 0, 255)},
        {"side", gui::RGB(0, 0, 255)},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.id);
        TPtr<CElement> element = form->GetElementById(b.id);
        ASSERT_TRUE(element);
        auto* w = static_cast<CWidget*>(element.Ptr());
        // The canvas gives the outline the inclusive corners of the rectangle, and the drawing
        // layer leaves the far corner out.
        const int32_t right = w->Left() + w->Wide() - 2;
        const int32_t bottom = w->Top() + w->High() - 2;
        ASSERT_LT(right, shot.width);
        ASSERT_LT(bottom, shot.height);
        EXPECT_EQ(shot.ColorAt(w->Left() + w->Wide() / 2, w->Top()), b.color);
        EXPECT_EQ(shot.ColorAt(w->Left(), w->Top() + w->High() / 2), b.color);
        EXPECT_EQ(shot.ColorAt(right, w->Top() + w->High() / 2), b.color);
        EXPECT_EQ(shot.ColorAt(w->Left() + w->Wide() / 2, bottom), b.color);
        // Inside the rim is the form's background.
        EXPECT_EQ(shot.ColorAt(w->Left() + 3, w->Top() + 3), gui::RGB(255, 255, 255));
    }
}

}  // namespace edgestest
