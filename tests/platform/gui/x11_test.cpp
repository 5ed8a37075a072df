// The X11 driver against a real X server: what the server shows, real input sent with XTest,
// what a window manager does, and a server that goes away. The tests that need the driver run
// when the binary runs under xvfb-run (a CTest entry of its own); the lost connection starts a
// server of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gui/dc.h"
#include "platform/gui/menu.h"
#include "tests/platform/gui/guitest.h"
#include "tests/support/setenv.h"
#include "tests/support/xvfb.h"

// Xlib's macros come last: they would rename words of the headers above.
#include "platform/gui/x11driver.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace guitest;

bool displayAsked() {
    const char* display = std::getenv("DISPLAY");
    const char* headless = std::getenv("TOLVANE_HEADLESS");
    return display && *display && !(headless && std::string(headless) == "1");
}

// The driver's connection, and one of the test's own that stands for the user and for a window
// manager.
class X11 : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (!displayAsked()) GTEST_SKIP() << "runs under a display (the xvfb-run entry)";
        driver = CurrentX11Driver();
        ASSERT_TRUE(driver) << "a display was named, but the X11 driver is not in use";
        user = XOpenDisplay(nullptr);
        ASSERT_TRUE(user);
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        ASSERT_TRUE(XTestQueryExtension(user, &event, &error, &major, &minor));
    }

    void TearDown() override {
        if (user) XCloseDisplay(user);
        GuiTest::TearDown();
    }

    // What the server made of the user's requests reaches the driver, which makes messages.
    void settle() {
        XSync(user, False);
        XSync(driver->XDisplay(), False);
        ASSERT_TRUE(pump());
    }

    // The window's client area as the server shows it, read on the driver's connection so that
    // every picture it sent is there.
    test::Pixels onScreen(HWND window) {
        const HWND top = GetAncestorTop(window);
        RECT client{};
        POINT origin{0, 0};
        GetClientRect(window, &client);
        ClientToScreen(window, &origin);
        // Where the client area lies in the X window, wherever the server put that.
        ::Display* d = driver->XDisplay();
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(d, DefaultRootWindow(d), driver->XWindowOf(top), origin.x, origin.y,
                              &x, &y, &child);
        test::Pixels out;
        XImage* image = XGetImage(d, driver->XWindowOf(top), x, y, unsigned(client.right),
                                  unsigned(client.bottom), AllPlanes, ZPixmap);
        if (!image) return out;
        out.width = client.right;
        out.height = client.bottom;
        for (int32_t y = 0; y < out.height; ++y) {
            for (int32_t x = 0; x < out.width; ++x) {
                out.argb.push_back(0xFF000000u | uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
            }
        }
        XDestroyImage(image);
        return out;
    }

    // The surface and the screen agree pixel for pixel; when not, both are saved as PNG.
    void expectShownAsPainted(HWND window, const std::string& name) {
        const test::Pixels painted = test::ReadWindow(window);
        const test::Pixels shown = onScreen(window);
        ASSERT_GT(painted.width, 0);
        ASSERT_EQ(painted.width, shown.width);
        ASSERT_EQ(painted.height, shown.height);
        int32_t differ = 0;
        for (size_t i = 0; i < painted.argb.size(); ++i) {
            if ((painted.argb[i] & 0xFFFFFF) != (shown.argb[i] & 0xFFFFFF)) ++differ;
        }
        if (differ) {
            const std::string base = ::testing::TempDir() + "x11-" + name;
            test::SavePng(painted, (base + "-surface.png").c_str());
            test::SavePng(shown, (base + "-screen.png").c_str());
            ADD_FAILURE() << differ << " pixels differ; saved as " << base << "-*.png";
        }
    }

    // A shown popup at a known place (no window manager moves it), with the keyboard.
    HWND popup(RECT r) {
        const HWND w = make(WS_POPUP | WS_VISIBLE, r);
        settle();
        XSetInputFocus(user, driver->XWindowOf(w), RevertToParent, CurrentTime);
        settle();
        SetFocus(w);
        seen.clear();
        return w;
    }

    // Each scene painted whole, then a part of it again, is shown as painted.
    void showScenes();

    X11Driver* driver = nullptr;
    ::Display* user = nullptr;
};

using Painter = void (*)(HDC, const RECT&);

// Every window of the recording class paints its client area as the function says.
void paintClients(std::function<void(HWND, HDC, const RECT&)> paint) {
    hook = [paint](HWND window, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        paint(window, dc, r);
        EndPaint(window, &ps);
        return true;
    };
}

struct Scene {
    const char* name;
    uint32_t style;
    Painter paint;
};

void fill(HDC dc, const RECT& r) {
    HBRUSH brush = CreateSolidBrush(RGB(200, 30, 60));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void shapes(HDC dc, const RECT& r) {
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 90, 200));
    HBRUSH brush = CreateSolidBrush(RGB(250, 220, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 10, 10, r.right / 2, r.bottom / 2);
    Ellipse(dc, r.right / 3, r.bottom / 3, r.right - 5, r.bottom - 5);
    MoveToEx(dc, 0, r.bottom, nullptr);
    LineTo(dc, r.right, 0);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void text(HDC dc, const RECT&) {
    SetTextColor(dc, RGB(20, 120, 40));
    const char line[] = "Grüße, X11 — ÆØÅ €";
    TextOut(dc, 8, 8, line, int32_t(sizeof line - 1));
}

void X11::showScenes() {
    const Scene scenes[] = {
        {"fill", WS_POPUP, &fill},
        {"shapes", WS_POPUP, &shapes},
        {"text", WS_POPUP, &text},
        {"framed", WS_OVERLAPPEDWINDOW, &shapes},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        Painter paint = s.paint;
        paintClients([paint](HWND, HDC dc, const RECT& r) { paint(dc, r); });
        const HWND top = make(s.style | WS_VISIBLE, {40, 30, 360, 250});
        settle();
        expectShownAsPainted(top, s.name);
        // A part painted again is shown again, and only that part changes.
        hook = [](HWND window, uint32_t message, WPARAM, LPARAM, LRESULT&) {
            if (message != WM_PAINT) return false;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            HBRUSH brush = CreateSolidBrush(RGB(10, 160, 150));
            RECT all{0, 0, 1000, 1000};
            FillRect(dc, &all, brush);
            DeleteObject(brush);
            EndPaint(window, &ps);
            return true;
        };
        const RECT part{30, 20, 90, 70};
        InvalidateRect(top, &part, false);
        settle();
        expectShownAsPainted(top, std::string(s.name) + "-again");
        DestroyWindow(top);
        hook = nullptr;
    }
}

TEST_F(X11, TheServerShowsWhatWasPainted) { showScenes(); }

// A server of the test's own without shared memory: pictures go through the socket.
class X11WithoutSharedMemory : public X11 {
protected:
    void SetUp() override {
        server = std::make_unique<tltest::Xvfb>("640x480x24", "MIT-SHM");
        if (server->Display().empty()) GTEST_SKIP() << "Xvfb is not installed";
        display.emplace("DISPLAY", server->Display().c_str());
        headless.emplace("TOLVANE_HEADLESS", "0");
        UseDriver(nullptr);
        X11::SetUp();
    }

    void TearDown() override {
        X11::TearDown();
        display.reset();
        headless.reset();
        UseDriver(nullptr);
    }

    std::unique_ptr<tltest::Xvfb> server;
    std::optional<tltest::Setenv> display;
    std::optional<tltest::Setenv> headless;
};

TEST_F(X11WithoutSharedMemory, TheServerShowsWhatWasPainted) { showScenes(); }

TEST_F(X11, WhatTheServerLostIsShownAgain) {
    paintClients([](HWND, HDC dc, const RECT& r) { shapes(dc, r); });
    const HWND top = make(WS_POPUP | WS_VISIBLE, {50, 50, 350, 250});
    settle();
    seen.clear();
    // Another program draws over the window, then the server asks for the part again.
    const ::Window x = driver->XWindowOf(top);
    GC gc = XCreateGC(user, x, 0, nullptr);
    XSetForeground(user, gc, 0x123456);
    XFillRectangle(user, x, gc, 20, 20, 150, 100);
    XFreeGC(user, gc);
    XClearArea(user, x, 20, 20, 150, 100, True);
    settle();
    EXPECT_TRUE(of(top, {WM_PAINT}).empty()) << "the surface is shown, not painted again";
    expectShownAsPainted(top, "exposed");
}

TEST_F(X11, AChildIsShownInItsTopLevelWindow) {
    paintClients([](HWND window, HDC dc, const RECT& r) {
        GetParent(window) ? shapes(dc, r) : fill(dc, r);
    });
    const HWND top = make(WS_POPUP | WS_VISIBLE, {50, 50, 350, 250});
    const HWND child = make(WS_CHILD | WS_VISIBLE, {20, 30, 200, 150}, top);
    settle();
    expectShownAsPainted(child, "child");
    expectShownAsPainted(top, "parent");
}

// One X key: the keysym pressed (down) or released.
struct Stroke {
    KeySym sym;
    bool down;
};

// Both ways of typing reach the window as the same key and character messages.
struct KeyCase {
    const char* name;
    std::vector<Stroke> strokes;
    void (*same)();
};

using Message = std::tuple<uint32_t, WPARAM, LPARAM>;

// The messages of these numbers that reached the window, with their parameters.
std::vector<Message> messagesOf(HWND window, const std::vector<uint32_t>& numbers) {
    std::vector<Message> out;
    for (const Seen& s : seen) {
        if (s.window != window) continue;
        for (uint32_t n : numbers) {
            if (s.message == n) out.emplace_back(s.message, s.wParam, s.lParam);
        }
    }
    return out;
}

std::vector<Message> keyMessages(HWND window) {
    return messagesOf(window,
                      {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
}

std::vector<Stroke> with(KeySym modifier, std::vector<Stroke> inner) {
    std::vector<Stroke> out{{modifier, true}};
    out.insert(out.end(), inner.begin(), inner.end());
    out.push_back({modifier, false});
    return out;
}

std::vector<Stroke> tap(KeySym sym) { return {{sym, true}, {sym, false}}; }

std::vector<Stroke> join(std::vector<std::vector<Stroke>> parts) {
    std::vector<Stroke> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A keycode with no keysym, which a test can give one.
KeyCode spareKeycode(::Display* display, KeyCode after) {
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    int per = 0;
    KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &per);
    KeyCode found = 0;
    for (int code = high; code >= low && !found; --code) {
        bool empty = true;
        for (int i = 0; i < per; ++i) empty = empty && map[(code - low) * per + i] == NoSymbol;
        if (empty && code != after) found = KeyCode(code);
    }
    XFree(map);
    return found;
}

TEST_F(X11, RealKeysGiveTheMessagesOfTheTestDriver) {
    const KeyCase cases[] = {
        {"Shift+A", with(XK_Shift_L, tap(XK_a)), [] { test::KeyWith('A', true, false, false); }},
        {"Ctrl+A", with(XK_Control_L, tap(XK_a)), [] { test::KeyWith('A', false, true, false); }},
        {"Caps Lock", join({tap(XK_Caps_Lock), tap(XK_b), tap(XK_Caps_Lock), tap(XK_b)}),
         [] {
             test::Key(VK_CAPITAL);
             test::Key('B');
             test::Key(VK_CAPITAL);
             test::Key('B');
         }},
        {"keypad 7 with Num Lock", join({tap(XK_Num_Lock), tap(XK_KP_7), tap(XK_Num_Lock)}),
         [] {
             test::Key(VK_NUMLOCK);
             test::Key(VK_NUMPAD0 + 7);
             test::Key(VK_NUMLOCK);
         }},
        {"keypad 7 without Num Lock", tap(XK_KP_7), [] { test::Key(VK_HOME); }},
        {"Shift+F5", with(XK_Shift_L, tap(XK_F5)),
         [] { test::KeyWith(VK_F1 + 4, true, false, false); }},
        {"Alt+F", with(XK_Alt_L, tap(XK_f)), [] { test::KeyWith('F', false, false, true); }},
        {"digits and punctuation", join({tap(XK_1), tap(XK_comma), tap(XK_Return)}),
         [] { test::Type("1,\r"); }},
        {"ae and euro", join({tap(XK_ae), tap(XK_EuroSign)}), [] { test::Type("æ€"); }},
    };
    const HWND w = popup({100, 100, 300, 200});
    // Keysyms that the keyboard map lacks go on spare keycodes, as a layout would put them.
    const KeyCode ae = spareKeycode(user, 0);
    const KeyCode euro = spareKeycode(user, ae);
    ASSERT_TRUE(ae && euro);
    KeySym sym = XK_ae;
    XChangeKeyboardMapping(user, ae, 1, &sym, 1);
    sym = XK_EuroSign;
    XChangeKeyboardMapping(user, euro, 1, &sym, 1);
    settle();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        c.same();
        ASSERT_TRUE(pump());
        const std::vector<Message> expected = keyMessages(w);
        ASSERT_FALSE(expected.empty());
        seen.clear();
        for (const Stroke& s : c.strokes) {
            const KeyCode code = XKeysymToKeycode(user, s.sym);
            ASSERT_NE(code, 0) << s.sym;
            XTestFakeKeyEvent(user, code, s.down, CurrentTime);
        }
        settle();
        EXPECT_EQ(keyMessages(w), expected);
    }
    sym = NoSymbol;
    XChangeKeyboardMapping(user, ae, 1, &sym, 1);
    XChangeKeyboardMapping(user, euro, 1, &sym, 1);
    XSync(user, False);
}

// One X pointer action at the point, and the same through the test driver.
struct MouseCase {
    const char* name;
    std::vector<std::pair<unsigned, bool>> buttons;
    void (*same)(int32_t x, int32_t y);
};

std::vector<Message> mouseMessages(HWND window) {
    return messagesOf(window, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                               WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL});
}

TEST_F(X11, RealButtonsGiveTheMessagesOfTheTestDriver) {
    const MouseCase cases[] = {
        {"left click", {{1, true}, {1, false}}, [](int32_t x, int32_t y) { test::Click(x, y); }},
        {"right click",
         {{3, true}, {3, false}},
         [](int32_t x, int32_t y) { test::Click(x, y, Button::Right); }},
        {"middle click",
         {{2, true}, {2, false}},
         [](int32_t x, int32_t y) { test::Click(x, y, Button::Middle); }},
        {"double click",
         {{1, true}, {1, false}, {1, true}, {1, false}},
         [](int32_t x, int32_t y) { test::DoubleClick(x, y); }},
        {"wheel away", {{4, true}, {4, false}}, [](int32_t x, int32_t y) { test::Wheel(x, y, 1); }},
        {"wheel toward",
         {{5, true}, {5, false}},
         [](int32_t x, int32_t y) { test::Wheel(x, y, -1); }},
    };
    const HWND w = popup({100, 100, 400, 300});
    int32_t x = 150;
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        x += 7;
        // Far apart in time: no click of one case pairs with another's.
        clock.Advance(10000);
        seen.clear();
        c.same(x, 170);
        ASSERT_TRUE(pump());
        const std::vector<Message> expected = mouseMessages(w);
        ASSERT_FALSE(expected.empty());
        clock.Advance(10000);
        seen.clear();
        XTestFakeMotionEvent(user, DefaultScreen(user), x, 170, CurrentTime);
        for (const auto& [button, down] : c.buttons) {
            XTestFakeButtonEvent(user, button, down, CurrentTime);
        }
        settle();
        EXPECT_EQ(mouseMessages(w), expected);
    }
}

TEST_F(X11, TheCloseRequestOfTheWindowManagerClosesTheWindow) {
    const HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {60, 60, 300, 200});
    settle();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = driver->XWindowOf(top);
    event.xclient.message_type = XInternAtom(user, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(user, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(user, event.xclient.window, False, NoEventMask, &event);
    settle();
    const auto commands = of(top, {WM_SYSCOMMAND});
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam & 0xFFF0, SC_CLOSE);
    EXPECT_FALSE(IsWindow(top));
}

// The output of a shell command run while the GUI thread keeps answering the display, so that
// the driver can serve a selection the command asks for.
std::string runServed(const std::string& command) {
    std::string out;
    std::atomic<bool> done = false;
    std::thread runner([&] {
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        done = true;
    });
    MSG msg;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    runner.join();
    return out;
}

// The clipboard of the window layer is the display's: what the program copies another program
// pastes, and what another program copies the program pastes.
TEST_F(X11, TheClipboardIsTheDisplays) {
    if (std::system("command -v xclip > /dev/null") != 0) GTEST_SKIP() << "xclip is not installed";
    const HWND w = make(WS_VISIBLE, {10, 10, 110, 110});
    const std::string copied = "gr\xc3\xbc\xc3\x9f from the program";
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    auto bytes = std::make_unique<char[]>(copied.size() + 1);
    std::memcpy(bytes.get(), copied.c_str(), copied.size() + 1);
    ASSERT_TRUE(SetClipboardData(CF_TEXT, std::move(bytes), uint32_t(copied.size() + 1)));
    CloseClipboard();
    for (const char* selection : {"clipboard", "primary"}) {
        SCOPED_TRACE(selection);
        EXPECT_EQ(runServed(std::string("xclip -o -selection ") + selection), copied);
    }

    // xclip holds the text until one program has pasted it.
    const std::string theirs = "from xclip";
    ASSERT_EQ(std::system(("printf '" + theirs + "' | xclip -i -selection clipboard -l 1").c_str()),
              0);
    const Atom clipboard = XInternAtom(user, "CLIPBOARD", False);
    const ::Window ours = XGetSelectionOwner(user, clipboard);
    for (int i = 0; i < 1000 && XGetSelectionOwner(user, clipboard) == ours; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(OpenClipboard(w));
    uint32_t size = 0;
    const char* pasted = GetClipboardData(CF_TEXT, &size);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(std::string(pasted), theirs);
    CloseClipboard();
}

// Whether another program offers text is asked of its targets: its text, however long, is
// fetched only by a paste.
TEST_F(X11, AnotherProgramsClipboardIsAskedForItsTargetsOnly) {
    ::Display* theirs = XOpenDisplay(nullptr);
    ASSERT_TRUE(theirs);
    const ::Window owner =
        XCreateSimpleWindow(theirs, DefaultRootWindow(theirs), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(theirs, XInternAtom(theirs, "CLIPBOARD", False), owner, CurrentTime);
    XSync(theirs, False);
    const Atom text = XInternAtom(theirs, "UTF8_STRING", False);
    std::vector<std::string> asked;
    std::thread serving([&] {
        for (XEvent event;;) {
            XNextEvent(theirs, &event);
            if (event.type == ClientMessage) return;
            if (event.type != SelectionRequest) continue;
            XSelectionRequestEvent& request = event.xselectionrequest;
            char* name = XGetAtomName(theirs, request.target);
            asked.push_back(name);
            XFree(name);
            const std::string longText(1 << 16, 'x');
            if (request.target == text) {
                XChangeProperty(theirs, request.requestor, request.property, text, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(longText.data()),
                                int(longText.size()));
            } else {
                XChangeProperty(theirs, request.requestor, request.property, XA_ATOM, 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(&text), 1);
            }
            XEvent reply{};
            reply.xselection = {SelectionNotify, 0, True, theirs, request.requestor,
                                request.selection, request.target, request.property, request.time};
            XSendEvent(theirs, request.requestor, False, NoEventMask, &reply);
            XFlush(theirs);
        }
    });
    const bool offered = IsClipboardFormatAvailable(CF_TEXT);
    XEvent stop{};
    stop.xclient = {ClientMessage, 0, True, user, owner, XA_STRING, 8, {}};
    XSendEvent(user, owner, False, NoEventMask, &stop);
    XFlush(user);
    serving.join();
    XCloseDisplay(theirs);
    EXPECT_TRUE(offered);
    EXPECT_EQ(asked, std::vector<std::string>{"TARGETS"});
}

TEST_F(X11, HooksSeeEventsFirst) {
    const HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {60, 60, 300, 200});
    settle();
    // The driver stays with its hook: a fresh one is made for the tests after.
    auto taken = std::make_shared<int>(0);
    driver->AddEventHook([taken](XEvent& event) {
        if (event.type != ClientMessage) return false;
        ++*taken;
        return true;
    });
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = driver->XWindowOf(top);
    event.xclient.message_type = XInternAtom(user, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(user, "WM_DELETE_WINDOW", False));
    XSendEvent(user, event.xclient.window, False, NoEventMask, &event);
    settle();
    EXPECT_EQ(*taken, 1);
    EXPECT_TRUE(of(top, {WM_SYSCOMMAND}).empty());
    EXPECT_TRUE(IsWindow(top));
    DestroyWindow(top);
    UseDriver(nullptr);
}

TEST_F(X11, TitlesAreUtf8) {
    const HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {60, 60, 300, 200});
    const std::string title = "Grüße — €";
    SetWindowText(top, title.c_str());
    settle();
    for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
        SCOPED_TRACE(name);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(
            XGetWindowProperty(user, driver->XWindowOf(top), XInternAtom(user, name, False), 0,
                               1024, False, AnyPropertyType, &type, &format, &count, &after, &data),
            Success);
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), title);
        EXPECT_EQ(type, XInternAtom(user, "UTF8_STRING", False));
        XFree(data);
    }
}

TEST_F(X11, TheWindowFollowsTheWindowManagerButNotItsOwnEchoes) {
    const HWND top = make(WS_POPUP | WS_VISIBLE, {60, 60, 300, 200});
    settle();
    seen.clear();
    // Our own moves, quickly one after the other: their echoes change nothing.
    MoveWindow(top, 70, 80, 240, 140, false);
    MoveWindow(top, 90, 100, 250, 150, false);
    settle();
    EXPECT_EQ(codes(top, {WM_MOVE, WM_SIZE}), (std::vector<uint32_t>{WM_MOVE, WM_MOVE, WM_SIZE}));
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 340);
    EXPECT_EQ(r.bottom, 250);
    // A manager moves and sizes it.
    seen.clear();
    XMoveResizeWindow(user, driver->XWindowOf(top), 200, 150, 300, 220);
    settle();
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 370);
    const auto sizes = of(top, {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300, 220));
}

// The manager places the inside of a managed window: borders and caption lie around it.
TEST_F(X11, AManagedWindowFollowsWhereTheManagerPutsItsInside) {
    const HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {60, 60, 300, 200});
    settle();
    seen.clear();
    XMoveResizeWindow(user, driver->XWindowOf(top), 200, 150, 300, 220);
    settle();
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 196);
    EXPECT_EQ(r.top, 127);
    EXPECT_EQ(r.right, 504);
    EXPECT_EQ(r.bottom, 374);
    const auto sizes = of(top, {WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300, 220));
}

TEST_F(X11, FocusFromTheServerActivatesTheWindow) {
    const HWND one = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {60, 60, 300, 200});
    const HWND two = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 340, 240});
    settle();
    XSetInputFocus(user, driver->XWindowOf(one), RevertToParent, CurrentTime);
    settle();
    EXPECT_EQ(GetActiveWindow(), one);
    XSetInputFocus(user, driver->XWindowOf(two), RevertToParent, CurrentTime);
    settle();
    EXPECT_EQ(GetActiveWindow(), two);
}

// A window the program brings to the top is shown above the others; one it only activates
// (a click, the server's focus) stays where the server stacks it.
TEST_F(X11, AWindowBroughtToTheTopIsShownAboveTheOthers) {
    const HWND one = make(WS_POPUP | WS_VISIBLE, {60, 60, 300, 200});
    const HWND two = make(WS_POPUP | WS_VISIBLE, {100, 100, 340, 240});
    settle();
    // The window of the two that the server stacks higher.
    const auto upper = [&] {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(user, DefaultRootWindow(user), &root, &parent, &children, &count);
        HWND found = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == driver->XWindowOf(one)) found = one;
            if (children[i] == driver->XWindowOf(two)) found = two;
        }
        if (children) XFree(children);
        return found;
    };
    ASSERT_EQ(upper(), two);
    SetActiveWindow(one);
    settle();
    EXPECT_EQ(upper(), two);
    BringWindowToTop(one);
    settle();
    EXPECT_EQ(upper(), one);
    EXPECT_EQ(GetActiveWindow(), one);
}

TEST_F(X11, PopupsWithoutACaptionAreNotManaged) {
    const struct {
        const char* name;
        uint32_t style;
        bool unmanaged;
    } cases[] = {
        {"popup", WS_POPUP, true},
        {"popup with a caption", WS_POPUP | WS_CAPTION, false},
        {"overlapped", WS_OVERLAPPEDWINDOW, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = make(c.style, {10, 10, 100, 100});
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(driver->XDisplay(), driver->XWindowOf(w), &attributes));
        EXPECT_EQ(bool(attributes.override_redirect), c.unmanaged);
    }
}

TEST_F(X11, AMenuIsShownAndARealPressOutsideTheProgramEndsIt) {
    const HWND w = popup({100, 100, 300, 250});
    const HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING | MF_CHECKED, 0xC07F0001, "One");
    AppendMenu(m, MF_STRING | MF_GRAYED, 0xC07F0002, "Two");
    hook = [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_INITMENUPOPUP) PostMessage(w, WM_USER, 0, 0);
        if (message != WM_USER) return false;
        const HWND shown = FindWindow("#32768", nullptr);
        UpdateWindow(shown);
        expectShownAsPainted(shown, "menu");
        // A press on the bare screen, far from every window of the program.
        XTestFakeMotionEvent(user, -1, 900, 700, CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        XSync(user, False);
        return false;
    };
    // Should the press never arrive, Escape ends the menu so that the test fails and goes on.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool rescued = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!ended.wait_for(hold, std::chrono::seconds(20), [&] { return done; })) {
            rescued = true;
            InputKey(VK_ESCAPE, true);
            InputKey(VK_ESCAPE, false);
        }
    });
    const uint32_t chosen = TrackPopupMenu(m, TPM_RETURNCMD, 400, 300, 0, w, nullptr);
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    ended.notify_all();
    guard.join();
    EXPECT_EQ(chosen, 0u);
    EXPECT_FALSE(rescued);
    EXPECT_EQ(FindWindow("#32768", nullptr), 0u);
    DestroyMenu(m);
}

// A window manager draws borders and caption: the X window holds what lies inside them, where
// it lies on the screen, and shows it as painted; an unmanaged popup holds its whole frame.
TEST_F(X11, TheXWindowHoldsWhatLiesInsideTheBordersAndCaption) {
    const struct {
        const char* name;
        uint32_t style;
        bool menu;
        RECT inner;
    } cases[] = {
        {"popup", WS_POPUP | WS_BORDER | WS_VSCROLL, false, {60, 60, 300, 200}},
        {"overlapped", WS_OVERLAPPEDWINDOW, false, {64, 83, 296, 196}},
        {"with bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, false, {64, 83, 296, 196}},
        {"with a menu bar", WS_OVERLAPPEDWINDOW | WS_VSCROLL, true, {64, 83, 296, 196}},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, false, {63, 82, 297, 197}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND top = make(c.style | WS_VISIBLE, {60, 60, 300, 200});
        SetScrollRange(top, SB_VERT, 0, 50, true);
        if (c.menu) {
            const HMENU bar = CreateMenu();
            AppendMenu(bar, MF_STRING, 1, "File");
            AppendMenu(bar, MF_STRING, 2, "Edit");
            SetMenu(top, bar);
        }
        settle();
        ::Display* d = driver->XDisplay();
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(d, driver->XWindowOf(top), &a));
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(d, driver->XWindowOf(top), DefaultRootWindow(d), 0, 0, &x, &y,
                              &child);
        EXPECT_EQ(x, c.inner.left);
        EXPECT_EQ(y, c.inner.top);
        EXPECT_EQ(a.width, c.inner.right - c.inner.left);
        EXPECT_EQ(a.height, c.inner.bottom - c.inner.top);
        // What the X window shows is the surface's part inside the decoration, bars and all.
        const test::Pixels whole = test::ReadOuter(top);
        XImage* image = XGetImage(d, driver->XWindowOf(top), 0, 0, unsigned(a.width),
                                  unsigned(a.height), AllPlanes, ZPixmap);
        ASSERT_TRUE(image);
        test::Pixels shown;
        shown.width = a.width;
        shown.height = a.height;
        int32_t differ = 0;
        for (int32_t row = 0; row < a.height; ++row) {
            for (int32_t col = 0; col < a.width; ++col) {
                const uint32_t pixel = uint32_t(XGetPixel(image, col, row) & 0xFFFFFF);
                shown.argb.push_back(0xFF000000u | pixel);
                differ +=
                    pixel != (whole.At(col + c.inner.left - 60, row + c.inner.top - 60) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        EXPECT_EQ(differ, 0);
        if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
            test::SavePng(shown, (std::string(folder) + "/x11-screen-" + c.name + ".png").c_str());
        }
        // A click on the screen lands where the window's picture shows it.
        seen.clear();
        XTestFakeMotionEvent(user, DefaultScreen(user), c.inner.left + 50, c.inner.top + 40,
                             CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        settle();
        const auto downs = of(top, {WM_LBUTTONDOWN});
        ASSERT_EQ(downs.size(), 1u);
        POINT p{c.inner.left + 50, c.inner.top + 40};
        ScreenToClient(top, &p);
        EXPECT_EQ(downs[0].lParam, MAKELPARAM(p.x, p.y));
        DestroyWindow(top);
    }
}

TEST_F(X11, TheScreenIsTheServers) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), DisplayWidth(user, DefaultScreen(user)));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), DisplayHeight(user, DefaultScreen(user)));
}

TEST(X11Connection, ALostConnectionEndsTheProgram) {
    tltest::Xvfb server("640x480x24");
    if (server.Display().empty()) GTEST_SKIP() << "Xvfb is not installed";
    const pid_t pid = server.Pid();
    const std::string display = server.Display();
    EXPECT_EXIT(
        {
            setenv("DISPLAY", display.c_str(), 1);
            std::string error;
            std::unique_ptr<X11Driver> driver = X11Driver::Open(error);
            if (!driver) std::_Exit(3);
            kill(pid, SIGKILL);
            // Waits for the answer that never comes: the lost connection ends the wait.
            XSync(driver->XDisplay(), False);
            driver->Poll();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "lost the connection to the X display");
}

}  // namespace
