// What a form paints: its background, and in debug mode the outline of every box where the
// layout put it, also after the content scrolled.
#include <gtest/gtest.h>

#include <string>

#include "tests/window/xul/edgestest.h"

namespace paint_test {

class Painting : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        app->SetDebug(true);
    }
    void TearDown() override {
        app->SetDebug(false);
        FormTest::TearDown();
    }
    gui::test::Pixels shown(CWindow* window) {
        pump();
        return gui::test::ReadWindow(window->GetWindowPtr());
    }
};

TEST_F(Painting, TheBoxEdgesStandWhereTheLayoutPutThem) {
    Write(forms, "edges.xul", edgestest::kEdgesForm);
    TPtr<CFormWindow> form = Window("edges");
    ASSERT_TRUE(form->Open());
    const gui::test::Pixels shot = shown(form);
    edgestest::keep(shot, "form_edges");
    edgestest::expectEdges(shot, form->Document());
}

TEST_F(Painting, ScrolledContentIsPaintedWhereItMoved) {
    Write(forms, "tall.xul",
          xultest::Form("<xul:vbox><xul:box id=\"top\" width=\"60\" height=\"40\"/>"
                        "<xul:box id=\"low\" width=\"60\" height=\"100\"/></xul:vbox>",
                        "bgcolor=\"white\""));
    TPtr<CFormWindow> form = Window("tall");
    ASSERT_TRUE(form->Open());
    form->SetSize(new CRect(0, 0, 100, 60));
    pump();
    auto* root = static_cast<CWWindow*>(form->RootWidget());
    ASSERT_TRUE(root->GetVScroller());
    root->GetVScroller()->scrollV(30);
    const gui::test::Pixels shot = shown(form);
    edgestest::keep(shot, "form_scrolled");
    // The lower box's top edge is at 40 - 30; the upper box's bottom edge two rows above it.
    EXPECT_EQ(shot.ColorAt(20, 10), gui::RGB(0, 0, 255));
    EXPECT_EQ(shot.ColorAt(20, 8), gui::RGB(0, 0, 255));
    EXPECT_EQ(shot.ColorAt(20, 11), gui::RGB(255, 255, 255));
    EXPECT_EQ(shot.ColorAt(20, 30), gui::RGB(255, 255, 255));
}

}  // namespace paint_test
