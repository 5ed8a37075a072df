// Input routing: input taken from the queue becomes messages for the window it belongs to at
// that moment (capture, focus, the window under the cursor), the way a user's input does.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"
#include "platform/os/clock.h"

namespace gui {

using namespace detail;

namespace {

enum class Kind : uint8_t { Move, Button, Wheel, Key, Char };

// One queued input. Button uses button and down, Wheel uses delta, Key uses code as a virtual key
// plus down, and Char uses code as a code point. push fills in the time and, except for Move, the
// position.
struct Raw {
    Kind kind;
    POINT at;
    Button button;
    bool down;
    int32_t delta;
    uint32_t code;
    uint32_t time;
};

// The lock guards all fields, so input can be queued from another thread than the one that routes
// it.
struct InputQueue {
    std::mutex lock;
    std::deque<Raw> raw;
    // Where the mouse will be once the queued moves are taken.
    POINT cursor{0, 0};
    // While false, the next push reads the real cursor position first.
    bool cursorKnown = false;
};

InputQueue& inputs() {
    static InputQueue q;
    return q;
}

void push(Raw raw) {
    InputQueue& q = inputs();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        if (!q.cursorKnown) {
            GetCursorPos(q.cursor.x, q.cursor.y);
            q.cursorKnown = true;
        }
        if (raw.kind == Kind::Move) q.cursor = raw.at;
        // Input without a position of its own takes the place the queued moves lead to: a button
        // queued after a move to 50,60 carries 50,60 even though that move is not routed yet.
        raw.at = q.cursor;
        raw.time = os::TickCount();
        q.raw.push_back(raw);
    }
    // Called after the lock is released, so the woken thread need not wait for it in pop.
    WakeGuiThread();
}

bool pop(Raw& raw) {
    InputQueue& q = inputs();
    std::lock_guard<std::mutex> hold(q.lock);
    if (q.raw.empty()) return false;
    raw = q.raw.front();
    q.raw.pop_front();
    return true;
}

// The high bit means the key is down; the low bit, used in KeyChar, is the toggle state.
bool held(uint32_t vk) { return GetKeyState(vk) & 0x8000; }

// The message carries the time and place of the input itself, not those of its routing.
void post(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam, const Raw& raw) {
    Enqueue(MSG{window, message, wParam, lParam, raw.time, raw.at});
}

// A caption drag or border sizing in progress.
struct Tracking {
    // 0 means that nothing is being dragged.
    HWND window = 0;
    uint32_t command = 0;
    POINT start{};
    RECT startRect{};
};
Tracking tracking;

// Active only while its release callback is set; it then takes the mouse input ahead of tracking
// and windows.
Grab grab;

bool grabbing() { return bool(grab.release); }

// Ends the grab, telling its owner.
void cancelGrab() {
    // The grab is cleared before the callback runs, so the callback sees none in progress and may
    // begin another.
    const Grab ended = grab;
    grab = {};
    if (ended.cancel) ended.cancel();
}

// The last button press, to tell a double click.
struct Press {
    HWND window = 0;
    Button button = Button::Left;
    uint32_t time = 0;
    POINT at{};
};
Press lastPress;

void track(POINT p) {
    // The window can be destroyed in the middle of a drag, which ends the tracking.
    const Wnd* w = FindQuiet(tracking.window);
    if (!w) {
        tracking = {};
        return;
    }
    const int32_t dx = p.x - tracking.start.x;
    const int32_t dy = p.y - tracking.start.y;
    // Each step starts from the rectangle at the start of the drag, so the minimum size does not
    // make errors add up over many moves.
    RECT r = tracking.startRect;
    if ((tracking.command & 0xFFF0) == SC_MOVE) {
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    } else {
        // The low bits name the edge: 1 left, 2 right, 3 top, 4 top left, 5 top right,
        // 6 bottom, 7 bottom left, 8 bottom right.
        const uint32_t edge = tracking.command & 0xF;
        const bool left = edge == 1 || edge == 4 || edge == 7;
        const bool right = edge == 2 || edge == 5 || edge == 8;
        const bool top = edge == 3 || edge == 4 || edge == 5;
        const bool bottom = edge >= 6 && edge <= 8;
        const int32_t minW = GetSystemMetrics(SM_CXMIN);
        const int32_t minH = GetSystemMetrics(SM_CYMIN);
        // The opposite edge stays put when the minimum is reached. With left 100, right 300, a
        // minimum of 120 and dx 150, left becomes min(250, 180) = 180.
        if (left) r.left = std::min(r.left + dx, r.right - minW);
        if (right) r.right = std::max(r.right + dx, r.left + minW);
        if (top) r.top = std::min(r.top + dy, r.bottom - minH);
        if (bottom) r.bottom = std::max(r.bottom + dy, r.top + minH);
    }
    const RECT to = ToPlace(*w, r);
    MoveWindow(tracking.window, to.left, to.top, to.right - to.left, to.bottom - to.top, true);
}

// The window the mouse input goes to and the frame part it hits there.
HWND mouseTarget(POINT p, int32_t& hit) {
    hit = HTCLIENT;
    // A capturing window gets no hit test: input counts as client input even over its frame or
    // outside it.
    if (const HWND captured = layer().capture) return captured;
    const HWND window = WindowFromPoint(p);
    if (!window) return 0;
    hit = int32_t(Call(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)));
    return window;
}

LPARAM clientPoint(HWND window, POINT p) {
    ScreenToClient(window, &p);
    return MAKELPARAM(p.x, p.y);
}

// The cursor moves whoever takes the input. A grab comes first, then a drag, then the window;
// moves over a frame post nothing after the hit test.
void routeMove(const Raw& raw) {
    SetCursorPos(raw.at.x, raw.at.y);
    if (grabbing()) {
        if (grab.move) grab.move(raw.at);
        return;
    }
    if (tracking.window) return track(raw.at);
    int32_t hit = HTNOWHERE;
    const HWND window = mouseTarget(raw.at, hit);
    if (!window || hit != HTCLIENT) return;
    post(window, WM_MOUSEMOVE, MouseKeys(), clientPoint(window, raw.at), raw);
}

uint32_t buttonVk(Button b) {
    return b == Button::Left ? VK_LBUTTON : b == Button::Right ? VK_RBUTTON : VK_MBUTTON;
}

// WM_xBUTTONDOWN, WM_xBUTTONUP and WM_xBUTTONDBLCLK follow each other for every button.
uint32_t buttonMessage(Button b) {
    if (b == Button::Left) return WM_LBUTTONDOWN;
    return b == Button::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}

// Called only for presses in a client area, so frame clicks neither count nor reset the pair. The
// class must ask for double clicks with CS_DBLCLKS. The unsigned time difference stays right when
// the tick count wraps: 5 - 0xFFFFFFFB is 10.
bool doubleClick(HWND window, const Raw& raw) {
    const Wnd* w = FindQuiet(window);
    const int32_t nearX = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
    const int32_t nearY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    const bool twice = w && (w->windowClass->style & CS_DBLCLKS) && lastPress.window == window &&
                       lastPress.button == raw.button &&
                       raw.time - lastPress.time <= GetDoubleClickTime() &&
                       std::abs(raw.at.x - lastPress.at.x) <= nearX &&
                       std::abs(raw.at.y - lastPress.at.y) <= nearY;
    // A third press starts counting again.
    lastPress = twice ? Press{} : Press{window, raw.button, raw.time, raw.at};
    return twice;
}

void routeButton(const Raw& raw) {
    SetCursorPos(raw.at.x, raw.at.y);
    // The key state changes before any early return, so it stays right when a grab or drag
    // swallows the input, and MouseKeys below already reflects this press or release.
    if (raw.down) {
        KeyDown(buttonVk(raw.button));
    } else {
        KeyUp(buttonVk(raw.button));
    }
    if (grabbing()) {
        if (!raw.down && raw.button == Button::Left) {
            // Only the left release ends a grab; other buttons are swallowed. Copying and clearing
            // first lets the callback begin a new grab without it being wiped afterwards.
            const Grab ended = grab;
            grab = {};
            ended.release(raw.at);
        }
        return;
    }
    if (tracking.window) {
        if (!raw.down && raw.button == Button::Left) tracking = {};
        return;
    }
    int32_t hit = HTNOWHERE;
    HWND window = mouseTarget(raw.at, hit);
    if (!window) return;
    if (raw.down && !layer().capture) {
        // A press activates the top-level window before the message is posted, but not under
        // capture, when already active, when disabled or with WS_EX_NOACTIVATE.
        const HWND top = GetAncestorTop(window);
        const bool mayActivate = !(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        if (top != GetActiveWindow() && IsWindowEnabled(top) && mayActivate) {
            Activate(top, WA_CLICKACTIVE);
        }
        // Activation can run window procedures, which may destroy the target.
        if (!FindQuiet(window)) return;
    }
    if (!IsWindowEnabled(GetAncestorTop(window))) return;
    if (hit != HTCLIENT) {
        if (raw.button != Button::Left) return;
        // Frame messages carry the hit code and screen coordinates, unlike the client messages
        // below.
        post(window, raw.down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP, WPARAM(hit),
             MAKELPARAM(raw.at.x, raw.at.y), raw);
        return;
    }
    // Relies on the order of the message numbers: the base is the press, 1 more the release, 2
    // more the double click.
    uint32_t message = buttonMessage(raw.button);
    if (!raw.down) {
        message += 1;
    } else if (doubleClick(window, raw)) {
        message += 2;
    }
    post(window, message, MouseKeys(), clientPoint(window, raw.at), raw);
}

// Keys go to the focus window; without one, the active window gets them as system keys.
HWND keyTarget(bool& system) {
    if (const HWND focus = layer().focus) return focus;
    // Only ever set here, so with a focus window the caller's own value stands.
    system = true;
    return layer().active;
}

void routeWheel(const Raw& raw) {
    bool system = false;
    const HWND window = keyTarget(system);
    if (!window) return;
    // The delta goes into the high word. The 16-bit casts stop a negative one from filling the
    // bits above: -120 becomes 0xFF88 there.
    const WPARAM wParam = (WPARAM(uint16_t(int16_t(raw.delta))) << 16) | MouseKeys();
    post(window, WM_MOUSEWHEEL, wParam, MAKELPARAM(raw.at.x, raw.at.y), raw);
}

void routeKey(const Raw& raw) {
    // Must be read before the state changes; it tells a first press from a repeat.
    const bool before = held(raw.code);
    if (raw.down) {
        KeyDown(raw.code);
    } else {
        KeyUp(raw.code);
    }
    // The second test covers the release of Alt itself, which is no longer held by now.
    const bool alt = held(VK_MENU) || raw.code == VK_MENU;
    // Ctrl with Alt makes ordinary keys; VK_F1 + 9 is F10, a system key even alone.
    bool system = (alt && !held(VK_CONTROL)) || raw.code == VK_F1 + 9;
    const HWND window = keyTarget(system);
    if (!window) return;
    // The low word is the repeat count, 1. Bit 29 says Alt is down, bit 30 that the key was down
    // before, and bit 31 that it is being released, so a release sets both 30 and 31.
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM(1) << 29;
    if (before) lParam |= LPARAM(1) << 30;
    if (!raw.down) lParam |= LPARAM(3) << 30;
    const uint32_t message =
        system ? (raw.down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (raw.down ? WM_KEYDOWN : WM_KEYUP);
    post(window, message, raw.code, lParam, raw);
}

// Goes straight to WM_CHAR without touching key states. The system flag is ignored, so the active
// window gets the same message when nothing has the focus.
void routeChar(const Raw& raw) {
    bool system = false;
    const HWND window = keyTarget(system);
    if (window) post(window, WM_CHAR, raw.code, 1, raw);
}

// Characters of the keys of a US keyboard, without and with Shift.
constexpr char digitsShifted[] = ")!@#$%^&*(";
// Read in both directions: by KeyChar from key to character and by KeyOfChar back.
struct Punctuation {
    uint32_t vk;
    char plain;
    char shifted;
};
constexpr Punctuation punctuation[] = {
    {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};

}  // namespace

// Reads the state at routing time, so it reflects the inputs routed so far, not those still
// queued.
uint32_t detail::MouseKeys() {
    uint32_t keys = 0;
    if (held(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (held(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (held(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (held(VK_SHIFT)) keys |= MK_SHIFT;
    if (held(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

// Routes one input a call and answers false when none is left. pop has released the lock by then,
// so window procedures run from here may queue more input.
bool detail::RouteInput() {
    Raw raw;
    if (!pop(raw)) return false;
    switch (raw.kind) {
        case Kind::Move: routeMove(raw); break;
        case Kind::Button: routeButton(raw); break;
        case Kind::Wheel: routeWheel(raw); break;
        case Kind::Key: routeKey(raw); break;
        case Kind::Char: routeChar(raw); break;
    }
    return true;
}

void detail::BeginGrab(Grab taking) {
    // The earlier owner is told of the cancel before its callbacks are replaced.
    if (grabbing()) cancelGrab();
    grab = std::move(taking);
}

void detail::BeginTracking(HWND window, uint32_t command, POINT start) {
    const Wnd* w = FindQuiet(window);
    // Only a pressed left button drags; a window at its full size stays where it is.
    if (!w || !held(VK_LBUTTON) || (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) return;
    tracking = {window, command, start, ScreenRect(*w)};
}

// Answers 0 when the key makes no character in the current state of Shift, Ctrl and the toggles.
uint32_t detail::KeyChar(uint32_t vk) {
    const bool shift = held(VK_SHIFT);
    const bool ctrl = held(VK_CONTROL);
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives a control character: Ctrl+A is 1, Ctrl+Z is 26.
        if (ctrl) return vk - 'A' + 1;
        // Shift and Caps Lock cancel out, so both together give a lower case letter.
        const bool upper = shift != bool(GetKeyState(VK_CAPITAL) & 1);
        return upper ? vk : vk - 'A' + 'a';
    }
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') return shift ? uint8_t(digitsShifted[vk - '0']) : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        // Without Num Lock the keypad digits make no character.
        return (GetKeyState(VK_NUMLOCK) & 1) ? '0' + (vk - VK_NUMPAD0) : 0;
    }
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return 0x08;
        case VK_TAB: return '\t';
        case VK_ESCAPE: return 0x1B;
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        default: break;
    }
    for (const Punctuation& p : punctuation) {
        if (p.vk == vk) return uint8_t(shift ? p.shifted : p.plain);
    }
    return 0;
}

// Finds the key, and whether Shift is needed, for a character; '!' gives the key '1' with Shift.
// Caps Lock is not considered. When it answers false, vk is untouched. Digits are searched before
// the keypad is ever considered, so '*' is Shift+8.
bool detail::KeyOfChar(uint32_t ch, uint32_t& vk, bool& shift) {
    shift = false;
    if (ch >= 'a' && ch <= 'z') return vk = ch - 'a' + 'A', true;
    if (ch >= 'A' && ch <= 'Z') return vk = ch, shift = true, true;
    if (ch >= '0' && ch <= '9') return vk = ch, true;
    if (ch == ' ') return vk = VK_SPACE, true;
    if (ch == '\r' || ch == '\n') return vk = VK_RETURN, true;
    if (ch == '\t') return vk = VK_TAB, true;
    // Stopping at 10 keeps the string's closing null from matching character 0.
    for (uint32_t d = 0; d < 10; ++d) {
        if (uint8_t(digitsShifted[d]) == ch) return vk = '0' + d, shift = true, true;
    }
    for (const Punctuation& p : punctuation) {
        if (uint8_t(p.plain) == ch) return vk = p.vk, true;
        if (uint8_t(p.shifted) == ch) return vk = p.vk, shift = true, true;
    }
    return false;
}

void InputMouseMove(int32_t x, int32_t y) {
    push({Kind::Move, {x, y}, Button::Left, false, 0, 0, 0});
}

void InputButton(Button button, bool down) { push({Kind::Button, {}, button, down, 0, 0, 0}); }

void InputWheel(int32_t delta) { push({Kind::Wheel, {}, Button::Left, false, delta, 0, 0}); }

void InputKey(uint32_t vk, bool down) { push({Kind::Key, {}, Button::Left, down, 0, vk, 0}); }

void InputChar(uint32_t codePoint) { push({Kind::Char, {}, Button::Left, false, 0, codePoint, 0}); }

void ClearInput() {
    {
        InputQueue& q = inputs();
        std::lock_guard<std::mutex> hold(q.lock);
        q.raw.clear();
        q.cursorKnown = false;
    }
    // The lock is already released here, because the cancel callback below may queue input and the
    // mutex cannot be taken twice by one thread.
    tracking = {};
    lastPress = {};
    cancelGrab();
}

}  // namespace gui
