// Inside the window layer: the window table and the state the layer's files share. Nothing
// outside platform/gui includes this.
//
// The table belongs to the GUI thread; other threads only ask whether a handle is live, under
// the table lock, which the GUI thread also takes while it adds or frees slots. A Wnd pointer
// is good only until the next call into a window procedure: look the handle up again after
// one.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui/drawlib.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"

namespace gui::detail {

struct WndClass {
    std::string name;
    uint32_t style = 0;
    WNDPROC proc = nullptr;
    uintptr_t instance = 0;
    int32_t windows = 0;
};

// One scroll bar's state.
struct Bar {
    int32_t min = 0;
    int32_t max = 0;
    uint32_t page = 0;
    int32_t pos = 0;
};

struct Wnd {
    HWND self = 0;
    std::shared_ptr<WndClass> windowClass;
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    // A child's parent; 0 for a top-level window, whose owner (if any) is in owner.
    HWND parent = 0;
    HWND owner = 0;
    uintptr_t id = 0;
    intptr_t userData = 0;
    intptr_t extra = 0;
    // The outer rectangle: in the parent's client coordinates for a child, else on the screen.
    RECT rect{};
    // The place to go back to after a minimize or maximize.
    RECT restore{};
    // Children, the top of the stacking order first.
    std::vector<HWND> children;
    // Bounding rectangle of the invalid parts, in client coordinates.
    bool invalid = false;
    bool erase = false;
    RECT update{};
    bool destroying = false;
    // The frame (everything outside the client area) is to be drawn again: WM_NCPAINT goes
    // when the queue is next looked at.
    bool frameInvalid = false;
    // A top-level window's picture, which it and its children paint into (dc.h).
    std::shared_ptr<cairo_surface_t> surface;
    // The horizontal and vertical bars, and the window's own when it is a scroll bar control.
    Bar bars[3] = {{0, 100, 0, 0}, {0, 100, 0, 0}, {}};
    // A top-level window's menu bar (menu.h), or 0.
    uintptr_t menu = 0;
};

// Shared state of the layer; see the rule above for the lock.
struct Layer {
    std::mutex lock;
    std::vector<std::unique_ptr<Wnd>> slots;
    std::vector<uint16_t> generations;
    std::vector<std::shared_ptr<WndClass>> classes;
    // Top-level windows, the top of the stacking order first.
    std::vector<HWND> topLevels;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
};
Layer& layer();

// The live window of the handle, or null (the thread's last error set). GUI thread.
Wnd* Find(HWND window);
Wnd* FindQuiet(HWND window);
// Calls the window's procedure; 0 when the window is gone.
LRESULT Call(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Registers the classes the layer itself offers ("SCROLLBAR" ...), once.
void RegisterSystemClasses();

// SetActiveWindow with the WM_ACTIVATE kind (WA_ACTIVE, or WA_CLICKACTIVE for a click).
HWND Activate(HWND window, uint32_t kind);

// The frame widths around the client area: left, top, right, bottom.
RECT FrameOf(const Wnd& w);
// The part of the frame that a window manager would draw: borders and caption, without the
// scroll bars.
RECT BorderOf(const Wnd& w);
// Asks for the window's frame to be drawn again (nothing for a window without one).
void InvalidateFrame(HWND window);
// After the frame of the window changed (its outer rectangle kept): WM_MOVE and WM_SIZE as the
// client area moved or changed from the size given, and the window painted again.
void FrameChanged(HWND window, int32_t oldWidth, int32_t oldHeight);
// The client rectangle's size and its origin on the screen.
int32_t ClientWidth(const Wnd& w);
int32_t ClientHeight(const Wnd& w);
POINT ClientOrigin(const Wnd& w);
// The outer rectangle on the screen.
RECT ScreenRect(const Wnd& w);
// Whether the window and all its parents are shown.
bool Shown(const Wnd& w);
// Whether window lies in root's tree (root itself included).
bool InTree(HWND root, HWND window);
// Every shown top-level window and its shown children in paint order: top-level windows from
// the top of the stacking order, each before its children.
std::vector<HWND> PaintOrder();

// The frame part under a screen point (an HTxxx code).
int32_t HitTest(const Wnd& w, POINT screen);
// Outer rectangle on the screen, in the coordinates of the window's place (parent client
// coordinates for a child), and back.
RECT ToPlace(const Wnd& w, const RECT& screen);

// Input: routes the oldest input into messages for the queue (false when none waited); the
// caption drag and border sizing that the default procedure starts.
bool RouteInput();
void BeginTracking(HWND window, uint32_t command, POINT start);
// While a grab holds the mouse, every move and the left button's release go to it instead of
// any window (scroll bar and frame box tracking). cancel runs when input is cleared or another
// grab takes over. release ends the grab before it runs.
struct Grab {
    std::function<void(POINT screen)> move;
    std::function<void(POINT screen)> release;
    std::function<void()> cancel;
};
void BeginGrab(Grab grab);
// Layer timers: the callback runs on the GUI thread once the tick has reached the due time,
// when the queue is next looked at; one timer per key, started again by the same key.
void StartLayerTimer(uintptr_t key, uint32_t delayMs, std::function<void()> fire);
void StopLayerTimer(uintptr_t key);
void RunLayerTimers();
// Milliseconds until the first layer timer is due: 0 when one is, INFINITE when none runs.
uint32_t LayerTimerWait();
// The MK_ bits of the buttons and modifier keys down now.
uint32_t MouseKeys();
// The character a key types with the modifier state of now, or 0.
uint32_t KeyChar(uint32_t vk);
// The key of a US keyboard that types the character, and whether Shift is needed.
bool KeyOfChar(uint32_t ch, uint32_t& vk, bool& shift);
// Queues a message made by the layer itself, at the tick and cursor position given.
void Enqueue(const MSG& msg);
// Drops the drop target of a window that is going (dragdrop.h).
void ForgetDropTarget(HWND window);

}  // namespace gui::detail
