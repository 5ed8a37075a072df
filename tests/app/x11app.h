// The program on a display, as a user meets it: the sample book started under an X server of its
// own, its windows found by their titles, read back from the server and driven through XTest.
// With TOLVANE_TEST_SHOTS naming a folder, the pictures a test keeps are saved there as PNG
// files.
//
// Xlib's macros come with this header: include it last.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/testdriver.h"
#include "tests/app/apptest.h"
#include "tests/support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11app {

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
inline std::string titleOf(::Display* d, ::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetWindowProperty(d, window, name, 0, 256, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        !data) {
        return "";
    }
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
}

inline std::vector<aShown> shownWindows(::Display* d) {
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

inline std::string names(::Display* d) {
    std::string text;
    for (const aShown& window : shownWindows(d)) {
        text += "\"" + window.name + "\" " + std::to_string(window.width) + "x" +
                std::to_string(window.height) + "\n";
    }
    return text;
}

inline bool findShown(::Display* d, const std::string& name, aShown& found) {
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
inline int noteXError(::Display*, XErrorEvent*) { return 0; }

class XErrorsNoted {
public:
    XErrorsNoted() : previous_(XSetErrorHandler(noteXError)) {}
    ~XErrorsNoted() { XSetErrorHandler(previous_); }
    XErrorsNoted(const XErrorsNoted&) = delete;
    XErrorsNoted& operator=(const XErrorsNoted&) = delete;

private:
    int (*previous_)(::Display*, XErrorEvent*);
};

inline gui::test::Pixels grab(::Display* d, ::Window window, int width, int height) {
    gui::test::Pixels out;
    XImage* image =
        XGetImage(d, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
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

// The whole screen, as a user sees it.
inline gui::test::Pixels grabScreen(::Display* d) {
    return grab(d, DefaultRootWindow(d), DisplayWidth(d, DefaultScreen(d)),
                DisplayHeight(d, DefaultScreen(d)));
}

inline bool dark(uint32_t pixel) {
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

// The height of a window's menu bar, above its text.
constexpr int kMenuBarHigh = 19;

// The runs of rows that hold dark pixels between the columns (where the labels are, left of a
// scroll bar), from the row on (below a menu bar).
inline std::vector<aTextLine> textLines(const gui::test::Pixels& pixels, int fromColumn,
                                        int toColumn, int fromRow = 0) {
    std::vector<aTextLine> lines;
    bool inLine = false;
    for (int y = fromRow; y < pixels.height; ++y) {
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
inline bool paintedText(const std::vector<aTextLine>& lines, size_t wanted) {
    for (const aTextLine& line : lines) {
        if (line.bottom - line.top > 30) return false;
    }
    return lines.size() >= wanted;
}

inline void keep(const gui::test::Pixels& pixels, const char* name) {
    if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS"))
        gui::test::SavePng(pixels, (std::string(folder) + "/" + name + ".png").c_str());
}

// Clicks a button at the place, once or more often in quick succession.
inline void click(::Display* d, int x, int y, int times, unsigned button = 1) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
    }
    XFlush(d);
}

// A key pressed and released, with Ctrl held when asked. Without a window manager the keys go
// to the window under the pointer.
inline void pressKey(::Display* d, KeySym key, bool ctrl = false) {
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(d, key);
    if (ctrl) XTestFakeKeyEvent(d, control, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (ctrl) XTestFakeKeyEvent(d, control, False, CurrentTime);
    XFlush(d);
}

// Lower-case letters, digits, blanks, "." and "/" as typed.
inline void typeText(::Display* d, const std::string& text) {
    for (const char c : text) {
        KeySym key = KeySym(c);
        if (c == ' ') key = XK_space;
        if (c == '.') key = XK_period;
        if (c == '/') key = XK_slash;
        pressKey(d, key);
    }
}

// The window manager's close, as the frame's close button sends it.
inline void closeWindow(::Display* d, ::Window window) {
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

// The program started on a copy of the sample book, on its start topic, under an X server of
// its own, and a connection to that server.
class X11Environment : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.Display().empty()) GTEST_SKIP() << "Xvfb is not there";
        std::filesystem::copy(TL_SAMPLE, tree.work, std::filesystem::copy_options::recursive);
        // What the program prints goes into the tree's work folder.
        program.emplace(tree, std::vector<std::string>{"sample", "Start"},
                        std::vector<std::string>{"TOLVANE_HEADLESS", "DISPLAY=" + server.Display(),
                                                 "TOLVANE_PRINT_FOLDER=" + tree.work});
        display.reset(XOpenDisplay(server.Display().c_str()));
        ASSERT_TRUE(display);
    }
    tltest::Xvfb server{"1024x768x24"};
    ProgramTree tree;
    std::optional<Program> program;
    std::unique_ptr<::Display, int (*)(::Display*)> display{nullptr, XCloseDisplay};
};

}  // namespace x11app
