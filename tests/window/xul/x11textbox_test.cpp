// The text box under X11 with real input sent through XTest: a click focuses it, typed keys
// edit its value, and the form's data document reads the value back into the bound node. Runs
// under the xvfb-run entry; headless it is skipped.
#include <gtest/gtest.h>

#include <string>

#include "base/dom/xpath.h"
#include "tests/window/xul/edgestest.h"
#include "tests/window/xul/texttest.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11textbox_test {

class X11TextBox : public texttest::TextWidgetTest {
protected:
    void SetUp() override {
        TextWidgetTest::SetUp();
        driver = gui::CurrentX11Driver();
        if (!driver) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
    }
    void TearDown() override {
        if (user) XCloseDisplay(user);
        TextWidgetTest::TearDown();
    }

    void settle() {
        if (user) XSync(user, False);
        XSync(driver->XDisplay(), False);
        pump();
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(user, sym);
        XTestFakeKeyEvent(user, code, True, CurrentTime);
        XTestFakeKeyEvent(user, code, False, CurrentTime);
        settle();
    }

    gui::X11Driver* driver = nullptr;
    ::Display* user = nullptr;
};

TEST_F(X11TextBox, TypedKeysReachTheBoundDataNode) {
    const std::string name = "bound";
    Write(
        forms, name + ".xul",
        xultest::Form("<xul:textbox id=\"t\" width=\"160\" edge=\"sunken\" path=\"/data/name\"/>"));
    TPtr<CDocument> data = new CDocument;
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("<data><name>old</name></data>", atTail);
    ASSERT_TRUE(data->LoadEx(lines));
    TPtr<CFormWindow> form = Window(name.c_str());
    form->SetData(data);
    ASSERT_TRUE(form->Open());
    settle();
    XSetInputFocus(user, driver->XWindowOf(form->GetWindowPtr()), RevertToParent, CurrentTime);
    settle();
    auto* box = widget<CWTextBox>(form, "t");
    ASSERT_TRUE(box);
    TPtr<CPoint> inside = new CPoint(box->Left() + 10, box->Top() + 5);
    form->ClientToScreen(inside);
    XTestFakeMotionEvent(user, -1, inside->X(), inside->Y(), CurrentTime);
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    XTestFakeButtonEvent(user, 1, False, CurrentTime);
    settle();
    ASSERT_TRUE(box->Active());
    for (KeySym sym : {XK_h, XK_i, XK_space, XK_t, XK_h, XK_e, XK_r, XK_e}) key(sym);
    EXPECT_STREQ(box->GetAttributePtr("value"), "hi there");
    TPtr<CDocument> back = form->GetData();
    ASSERT_TRUE(back);
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> node = xpath->SelectSingleNode(TPtr<CNode>(back.Ptr()), "/data/name/text()");
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->NodeValuePtr(), "hi there");
    EXPECT_TRUE(node->IsDirty());
    form->Invalidate(TPtr<CRect>(), true);
    settle();
    edgestest::keep(gui::test::ReadWindow(form->GetWindowPtr()), "textbox_x11_typed");
}

}  // namespace x11textbox_test
