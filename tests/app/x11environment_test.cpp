// The integrated environment on a display, as a new user meets it: the sample book opens in a
// window showing its tree; double clicks open the start topic and then the topic whose events
// open the sample's form; closing the tree window ends the program. The program draws on a
// private Xvfb, and the test reads the screen and sends input through XTest, as a user would.
// With TOLVANE_TEST_SHOTS naming a folder, the screen is kept there as PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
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

// With a display the environment shows and draws: it maps the display and drawing libraries
// that the modes without one never load.
TEST(X11EnvironmentLibraries, TheEnvironmentOnADisplayMapsTheDisplayAndDrawingLibraries) {
    tltest::Xvfb server{"1024x768x24"};
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb is not there";
    ProgramTree tree;
    std::filesystem::copy(TL_SAMPLE, tree.work, std::filesystem::copy_options::recursive);
    Program program(tree, {"sample", "Start"},
                    {"TOLVANE_HEADLESS", "DISPLAY=" + server.Display(), "LD_DEBUG=files",
                     apptest::LoaderAccount(tree.dir.Path())});
    std::unique_ptr<::Display, int (*)(::Display*)> display{XOpenDisplay(server.Display().c_str()),
                                                            XCloseDisplay};
    ASSERT_TRUE(display);
    const XErrorsNoted errors;
    aShown window;
    ASSERT_TRUE(WaitFor([&] { return findShown(display.get(), "sample", window); }))
        << program.Errors();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
    const std::set<std::string> mapped = apptest::LoadedObjects(tree.dir.Path());
    for (const char* library : {"libX11.so.6", "libcairo.so.2", "libfontconfig.so.1"})
        EXPECT_EQ(mapped.count(library), 1u) << library;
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

// Double clicks at a user's pace on rows of the tree window, which is not active after the form
// or a text window closed. The first click makes the window active, and the row's tip (the
// topic's note) opens under the pointer before the second click, which goes through it to the
// row: the topic opens, the sample's form or its text in a window of a size to read beside the
// tree window. The program goes on, and closing the tree window ends it.
TEST_F(X11Environment, DoubleClicksOnRowsOfTheInactiveTreeOpenTheirTopics) {
    ::Display* d = display.get();
    const XErrorsNoted errors;
    aShown tree;
    std::vector<aTextLine> lines;
    const auto painted = [&](size_t wanted) {
        if (!findShown(d, "sample", tree)) return false;
        lines =
            textLines(grab(d, tree.id, tree.width, tree.height), 24, tree.width - 40, kMenuBarHigh);
        return paintedText(lines, wanted);
    };
    const auto other = [&](aShown& found, const auto& wanted) {
        for (const aShown& window : shownWindows(d)) {
            if (window.id != tree.id && wanted(window)) {
                found = window;
                return true;
            }
        }
        return false;
    };
    // The row's tip, once it opens after a click on the row's label.
    const auto tipOf = [&](size_t row, aShown& tip) {
        click(d, tree.x + lines[row].CenterX(), tree.y + lines[row].CenterY(), 1);
        const int y = tree.y + lines[row].CenterY();
        ASSERT_TRUE(WaitFor([&] {
            return other(tip, [y](const aShown& w) {
                return w.height < 40 && std::abs(w.y + w.height / 2 - y) < 8;
            });
        })) << "the row's tip opens\n"
            << program->Errors() << names(d);
    };
    // Two clicks on the row's label with the row's tip opening between them.
    const auto doubleClick = [&](size_t row) {
        aShown tip;
        ASSERT_NO_FATAL_FAILURE(tipOf(row, tip));
        // A hand that clicks twice moves a little.
        click(d, tree.x + lines[row].CenterX() + 1, tree.y + lines[row].CenterY(), 1);
    };
    // The start topic's text, once it is painted: the sample's user may change it, and no
    // warning comes before it.
    const auto startText = [&](aShown& text) {
        ASSERT_TRUE(WaitFor([&] {
            return other(text,
                         [](const aShown& w) {
                             return w.name.find("Start here") != std::string::npos &&
                                    w.height >= 40;
                         }) &&
                   paintedText(textLines(grab(d, text.id, text.width, text.height), 0,
                                         text.width - 40, kMenuBarHigh),
                               2);
        })) << program->Errors()
            << names(d);
        aShown box;
        EXPECT_FALSE(other(box, [](const aShown& w) { return w.name == "Editing Topic Body"; }));
        EXPECT_GE(text.width, 300) << names(d);
        EXPECT_GE(text.height, 200) << names(d);
        EXPECT_FALSE(text.x == tree.x && text.y == tree.y) << "not over the tree window";
    };
    const auto closed = [&](const aShown& window) {
        closeWindow(d, window.id);
        ASSERT_TRUE(WaitFor([&] {
            aShown still;
            return !other(still, [&](const aShown& w) { return w.id == window.id; });
        })) << names(d);
    };

    // The start topic opens at a click on its image: the rows are the start topic's and its
    // child's, whose events open the form.
    ASSERT_TRUE(WaitFor([&] { return painted(1); })) << program->Errors() << names(d);
    click(d, tree.x + lines[0].left - 12, tree.y + lines[0].CenterY(), 1);
    ASSERT_TRUE(WaitFor([&] { return painted(2); })) << program->Errors();
    // Each double click is on another row than the one before, where the pointer comes to rest
    // anew.
    aShown form;
    const auto formRound = [&] {
        ASSERT_NO_FATAL_FAILURE(doubleClick(1));
        ASSERT_TRUE(WaitFor([&] {
            return other(form, [](const aShown& w) { return w.width > 50 && w.height >= 40; });
        })) << program->Errors()
            << names(d);
        ASSERT_NO_FATAL_FAILURE(closed(form));
    };
    ASSERT_NO_FATAL_FAILURE(formRound());
    aShown text;
    ASSERT_NO_FATAL_FAILURE(doubleClick(0));
    ASSERT_NO_FATAL_FAILURE(startText(text));
    keep(grab(d, DefaultRootWindow(d), 1024, 768), "environment-dblclick-text");
    ASSERT_NO_FATAL_FAILURE(closed(text));
    ASSERT_NO_FATAL_FAILURE(formRound());
    // What the tip looks like, once painted (its light yellow shows).
    aShown tip;
    ASSERT_NO_FATAL_FAILURE(tipOf(0, tip));
    ASSERT_TRUE(WaitFor([&] {
        const gui::test::Pixels pixels = grab(d, tip.id, tip.width, tip.height);
        return std::find(pixels.argb.begin(), pixels.argb.end(), 0xFFFFFFE0u) != pixels.argb.end();
    }));
    keep(grab(d, DefaultRootWindow(d), 1024, 768), "environment-tip");
    closeWindow(d, tree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
}

// Insert on a topic asks for the new child's title in a dialog of the book's session, whose own
// window is never shown: the dialog shows, over the tree window, and Escape ends it.
TEST_F(X11Environment, InsertShowsTheSessionsDialogOverTheTree) {
    ::Display* d = display.get();
    const XErrorsNoted errors;
    aShown tree;
    std::vector<aTextLine> lines;
    ASSERT_TRUE(WaitFor([&] {
        if (!findShown(d, "sample", tree)) return false;
        lines =
            textLines(grab(d, tree.id, tree.width, tree.height), 24, tree.width - 40, kMenuBarHigh);
        return paintedText(lines, 1);
    })) << program->Errors()
        << names(d);
    click(d, tree.x + lines[0].CenterX(), tree.y + lines[0].CenterY(), 1);
    pressKey(d, XK_Insert);
    aShown dialog;
    ASSERT_TRUE(WaitFor([&] { return findShown(d, "Add Child to Start here", dialog); }))
        << program->Errors() << names(d);
    ASSERT_TRUE(WaitFor([&] {
        return paintedText(
            textLines(grab(d, dialog.id, dialog.width, dialog.height), 0, dialog.width), 1);
    })) << names(d);
    keep(grab(d, DefaultRootWindow(d), 1024, 768), "environment-insert");
    XTestFakeMotionEvent(d, -1, dialog.x + dialog.width / 2, dialog.y + 4, CurrentTime);
    pressKey(d, XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return !findShown(d, "Add Child to Start here", dialog); }))
        << names(d);
    closeWindow(d, tree.id);
    EXPECT_EQ(program->Wait(), 0) << program->Errors();
}

}  // namespace
