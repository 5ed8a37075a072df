// The integrated environment on a display, as a new user meets it: the sample book opens in a
// window showing its tree; double clicks open the start topic and then the topic whose events
// open the sample's form; closing the tree window ends the program. The program draws on a
// private Xvfb, and the test reads the screen and sends input through XTest, as a user would.
// With TOLVANE_TEST_SHOTS naming a folder, the screen is kept there as PNG files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Xlib's macros come last.
#include "tests/app/x11app.h"

namespace {

using namespace x11app;

TEST_F(X11Environment, TheSampleBookOpensItsTopicAndFormAndClosingTheTreeEndsTheProgram) {
    ::Display* d = display.get();
    const XErrorsNoted errors;

    // The tree window, named after the book, once its first line is drawn.
    aShown window;
    gui::test::Pixels shown;
    std::vector<aTextLine> lines;
    const auto painted = [&](size_t wanted) {
        if (!findShown(d, "sample", window)) return false;
        shown = grab(d, window.id, window.width, window.height);
        lines = textLines(shown, 24, window.width - 40, kMenuBarHigh);
        return paintedText(lines, wanted);
    };
    ASSERT_TRUE(WaitFor([&] { return painted(1); })) << program->Errors() << names(d);
    keep(shown, "environment-tree");
    EXPECT_EQ(lines.size(), 1u) << "only the start topic, closed";

    // The start topic opens at a click on its image: its child shows below it.
    click(d, window.x + lines[0].left - 12, window.y + lines[0].CenterY(), 1);
    ASSERT_TRUE(WaitFor([&] { return painted(2); })) << program->Errors();
    keep(shown, "environment-topic");

    // The child's events open the form.
    click(d, window.x + lines[1].CenterX(), window.y + lines[1].CenterY(), 2);
    aShown form;
    ASSERT_TRUE(WaitFor([&] {
        for (const aShown& other : shownWindows(d)) {
            if (other.id != window.id && other.width > 50) {
                form = other;
                return true;
            }
        }
        return false;
    })) << program->Errors();
    ASSERT_TRUE(WaitFor([&] {
        for (const aShown& other : shownWindows(d)) {
            if (other.id == window.id || other.width <= 50) continue;
            shown = grab(d, other.id, other.width, other.height);
            if (!shown.argb.empty() && paintedText(textLines(shown, 0, other.width), 3)) return true;
        }
        return false;
    })) << names(d);
    keep(shown, "environment-form");

    closeWindow(d, window.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
}

// Ctrl+C in the terminal that started it ends the environment as closing its window does.
TEST_F(X11Environment, SigintEndsTheEnvironmentAsClosingItDoes) {
    const XErrorsNoted errors;
    aShown window;
    ASSERT_TRUE(WaitFor([&] { return findShown(display.get(), "sample", window); }))
        << program->Errors();
    program->Signal(SIGINT);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
}

}  // namespace
