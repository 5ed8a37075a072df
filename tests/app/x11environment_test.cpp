// The integrated environment on a display, as a new user meets it: the sample book opens in a
// window showing its tree; double clicks open the start topic and then the topic whose events
// open the sample's form; closing the tree window ends the program. The program draws on a
// private Xvfb, and the test reads the screen and sends input through XTest, as a user would.
// With TOLVANE_TEST_SHOTS naming a folder, the screen is kept there as PNG files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/testdriver.h"
#include "tests/app/apptest.h"
#include "tests/support/xvfb.h"

// Xlib's macros come last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using apptest::Program;
using apptest::ProgramTree;
using apptest::WaitFor;

// A top-level window the server shows.
struct aShown {
    ::Window id = 0;
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window's title, which the program sets as UTF-8.
std::string titleOf(::Display* d, ::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetWindowProperty(d, window, name, 0, 256, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success || !data) {
        return "";
    }
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
}

std::vector<aShown> shownWindows(::Display* d) {
    std::vector<aShown> shown;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(d, children[i], DefaultRootWindow(d), 0, 0, &x, &y, &child);
        shown.push_back(
            {children[i], titleOf(d, children[i]), x, y, attributes.width, attributes.height});
    }
    if (children) XFree(children);
    return shown;
}

std::string names(::Display* d) {
    std::string text;
    for (const aShown& window : shownWindows(d)) {
        text += "\"" + window.name + "\" " + std::to_string(window.width) + "x" +
                std::to_string(window.height) + "\n";
    }
    return text;
}

bool findShown(::Display* d, const std::string& name, aShown& found) {
    for (const aShown& window : shownWindows(d)) {
        if (window.name == name) {
            found = window;
            return true;
        }
    }
    return false;
}

// The program's windows come and go while the test looks at them: a request about one that
// went is an error the test notes and goes on from, not one that ends it (Xlib's default).
int noteXError(::Display*, XErrorEvent*) { return 0; }

class XErrorsNoted {
public:
    XErrorsNoted() : previous_(XSetErrorHandler(noteXError)) {}
    ~XErrorsNoted() { XSetErrorHandler(previous_); }
    XErrorsNoted(const XErrorsNoted&) = delete;
    XErrorsNoted& operator=(const XErrorsNoted&) = delete;

private:
    int (*previous_)(::Display*, XErrorEvent*);
};

gui::test::Pixels grab(::Display* d, ::Window window, int width, int height) {
    gui::test::Pixels out;
    XImage* image = XGetImage(d, window, 0, 0, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (!image) return out;
    out.width = width;
    out.height = height;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            out.argb.push_back(0xFF000000u | uint32_t(XGetPixel(image, column, row) & 0xFFFFFF));
    }
    XDestroyImage(image);
    return out;
}

bool dark(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 200;
}

// A line of text in a picture: its rows, and the columns of its dark pixels.
struct aTextLine {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int CenterX() const { return (left + right) / 2; }
    int CenterY() const { return (top + bottom) / 2; }
};

// The runs of rows that hold dark pixels between the columns (where the labels are, left of a
// scroll bar).
std::vector<aTextLine> textLines(const gui::test::Pixels& pixels, int fromColumn, int toColumn) {
    std::vector<aTextLine> lines;
    bool inLine = false;
    for (int y = 0; y < pixels.height; ++y) {
        int left = -1;
        int right = -1;
        for (int x = fromColumn; x < toColumn && x < pixels.width; ++x) {
            if (!dark(pixels.At(x, y))) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.push_back({y, y, left, right});
        aTextLine& line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
        inLine = true;
    }
    return lines;
}

// At least the wanted number of lines of text: a window not painted yet is black, and no run
// of its rows is a line of text.
bool paintedText(const std::vector<aTextLine>& lines, size_t wanted) {
    for (const aTextLine& line : lines) {
        if (line.bottom - line.top > 30) return false;
    }
    return lines.size() >= wanted;
}

void keep(const gui::test::Pixels& pixels, const char* name) {
    if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS"))
        gui::test::SavePng(pixels, (std::string(folder) + "/" + name + ".png").c_str());
}

// Clicks the first button at the place, once or more often in quick succession.
void click(::Display* d, int x, int y, int times) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
    }
    XFlush(d);
}

// The window manager's close, as the frame's close button sends it.
void closeWindow(::Display* d, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}

// The program started on a copy of the sample book under an X server of its own, and a
// connection to that server.
class X11Environment : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.Display().empty()) GTEST_SKIP() << "Xvfb is not there";
        std::filesystem::copy(TL_SAMPLE, tree.work, std::filesystem::copy_options::recursive);
        program.emplace(tree, std::vector<std::string>{"sample", "Start"},
                        std::vector<std::string>{"TOLVANE_HEADLESS", "DISPLAY=" + server.Display()});
        display.reset(XOpenDisplay(server.Display().c_str()));
        ASSERT_TRUE(display);
    }
    tltest::Xvfb server{"1024x768x24"};
    ProgramTree tree;
    std::optional<Program> program;
    std::unique_ptr<::Display, int (*)(::Display*)> display{nullptr, XCloseDisplay};
};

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
        lines = textLines(shown, 24, window.width - 40);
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

}  // namespace
