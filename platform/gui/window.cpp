/*
 * Keeps the tree of windows behind integer handles and carries out the calls that create, place,
 * show, activate and destroy them. The state sits in one Layer: slots that own the windows,
 * generations that expose stale handles, front-to-back lists of siblings, and the focus, capture
 * and active handles. A call resolves its handle, changes the Wnd, tells the driver about
 * top-level windows and sends messages straight into window procedures. A procedure may destroy a
 * window, so a Wnd pointer held across a message must be looked up again. Geometry is derived on
 * request from the style, the rectangle and the chain of parents.
 */
#include "platform/gui/window.h"

#include <strings.h>

#include <algorithm>

#include "platform/gui/driver.h"
#include "platform/gui/frame.h"
#include "platform/gui/menutable.h"
#include "platform/gui/message.h"
#include "platform/gui/wintable.h"

namespace gui {

namespace detail {

// Built on first use and shared by the whole process, so it is ready even for calls made during
// static initialisation.
Layer& layer() {
    static Layer state;
    return state;
}

namespace {

// Handle layout: slot number + 1 in the low 16 bits, the slot's generation above.
constexpr uint32_t slotBits = 16;
// Also the limit on slots: slot 0xFFFF would need 0x10000 in the low half, so newSlot stops at
// 65535 windows.
constexpr uint32_t slotMask = 0xFFFF;

// A low half of 0 would wrap round to a huge slot number, which is why lookup rejects it first.
size_t slotOf(HWND window) { return size_t(window & slotMask) - 1; }
uint16_t generationOf(HWND window) { return uint16_t(window >> slotBits); }

// Resolves a handle without taking the lock, because IsWindow calls it with the non-recursive
// mutex already held. A handle whose slot has been freed fails on the empty slot, or on the
// generation once the slot is in use again.
Wnd* lookup(HWND window) {
    Layer& l = layer();
    // Handles are 32 bits wide: a wider word (an address) is no handle.
    if (window == 0 || window > UINT32_MAX || (window & slotMask) == 0) return nullptr;
    const size_t slot = slotOf(window);
    if (slot >= l.slots.size() || !l.slots[slot]) return nullptr;
    if (l.generations[slot] != generationOf(window)) return nullptr;
    return l.slots[slot].get();
}

}  // namespace

Wnd* FindQuiet(HWND window) { return lookup(window); }

// For calls where a bad handle is the caller's error. Internal steps that expect a window may have
// gone use FindQuiet, which leaves the last error alone.
Wnd* Find(HWND window) {
    Wnd* w = lookup(window);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Runs the window procedure directly on the calling thread. A window that is gone, or a class
// without a procedure, answers 0, so callers may send to a handle that an earlier message
// destroyed.
LRESULT Call(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    Wnd* w = lookup(window);
    if (!w || !w->windowClass->proc) return 0;
    // The class stays alive across the call even if the window goes.
    std::shared_ptr<WndClass> keep = w->windowClass;
    return keep->proc(window, message, wParam, lParam);
}

// The first matching style decides the edge, so a thick frame overrides the thinner ones.
RECT BorderOf(const Wnd& w) {
    int32_t edge = 0;
    if (w.style & WS_THICKFRAME) {
        edge = GetSystemMetrics(SM_CXFRAME);
    } else if (w.style & WS_DLGFRAME) {
        edge = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (w.style & WS_BORDER) {
        edge = GetSystemMetrics(SM_CXBORDER);
    }
    RECT frame{edge, edge, edge, edge};
    // Compared against the whole mask: a style with only some of the WS_CAPTION bits gets no
    // caption height.
    if ((w.style & WS_CAPTION) == WS_CAPTION) frame.top += GetSystemMetrics(SM_CYCAPTION);
    return frame;
}

// Everything between the outer rectangle and the client area. Scroll bars count as frame, so
// turning one on shrinks the client area; a menu bar takes room only on a top-level window.
RECT FrameOf(const Wnd& w) {
    RECT frame = BorderOf(w);
    if (w.menu && !w.parent) frame.top += GetSystemMetrics(SM_CYMENU);
    if (w.style & WS_VSCROLL) frame.right += GetSystemMetrics(SM_CXVSCROLL);
    if (w.style & WS_HSCROLL) frame.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return frame;
}

// Only marks the frame and wakes the GUI thread; nothing is drawn here. Handle 0 is accepted,
// which Activate relies on when no window was or becomes active.
void InvalidateFrame(HWND window) {
    Wnd* w = FindQuiet(window);
    if (!w) return;
    const RECT f = FrameOf(*w);
    if (!f.left && !f.top && !f.right && !f.bottom) return;
    w->frameInvalid = true;
    WakeGuiThread();
}

// Clamped at 0: with edges of 4, an outer width of 10 leaves 2, and an outer width of 6 leaves 0
// rather than -2.
int32_t ClientWidth(const Wnd& w) {
    if (w.style & WS_MINIMIZE) return 0;
    const RECT f = FrameOf(w);
    return std::max(0, w.rect.right - w.rect.left - f.left - f.right);
}

int32_t ClientHeight(const Wnd& w) {
    if (w.style & WS_MINIMIZE) return 0;
    const RECT f = FrameOf(w);
    return std::max(0, w.rect.bottom - w.rect.top - f.top - f.bottom);
}

// A child's rectangle is kept in its parent's client coordinates, so this and ClientOrigin call
// each other up to the top-level window. A child at left 10 in a top-level window at left 100 with
// an edge of 4 is at 100 + 4 + 10 = 114 on the screen.
RECT ScreenRect(const Wnd& w) {
    RECT r = w.rect;
    if (w.parent) {
        if (const Wnd* p = lookup(w.parent)) {
            const POINT o = ClientOrigin(*p);
            r.left += o.x;
            r.right += o.x;
            r.top += o.y;
            r.bottom += o.y;
        }
    }
    return r;
}

// The inverse of ScreenRect: with the same parent, 114 on the screen becomes 10 again. For a
// top-level window both coordinate systems are the same.
RECT ToPlace(const Wnd& w, const RECT& screen) {
    RECT r = screen;
    if (w.parent) {
        if (const Wnd* p = lookup(w.parent)) {
            const POINT o = ClientOrigin(*p);
            r.left -= o.x;
            r.right -= o.x;
            r.top -= o.y;
            r.bottom -= o.y;
        }
    }
    return r;
}

POINT ClientOrigin(const Wnd& w) {
    const RECT r = ScreenRect(w);
    const RECT f = FrameOf(w);
    return {r.left + f.left, r.top + f.top};
}

// A window counts as shown only if it and its ancestors have the visible bit. The walk ends when
// the parent handle is 0, which lookup turns into null.
bool Shown(const Wnd& w) {
    for (const Wnd* p = &w; p; p = lookup(p->parent)) {
        if (!(p->style & WS_VISIBLE)) return false;
    }
    return true;
}

// The root counts as part of its own tree; IsChild excludes that case itself.
bool InTree(HWND root, HWND window) {
    for (const Wnd* w = lookup(window); w; w = lookup(w->parent)) {
        if (w->self == root) return true;
    }
    return false;
}

namespace {

// Lists a window ahead of its children, and siblings in list order, front one first. A hidden or
// minimised window drops its whole subtree.
void paintOrder(HWND window, std::vector<HWND>& out) {
    const Wnd* w = lookup(window);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return;
    out.push_back(window);
    for (HWND child : w->children) paintOrder(child, out);
}

// Right and bottom are exclusive, so two rectangles that touch never both claim a point.
bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

std::vector<HWND> PaintOrder() {
    std::vector<HWND> out;
    for (HWND top : layer().topLevels) paintOrder(top, out);
    return out;
}

// Takes a screen point and tests from the most specific claim to the least. The client area comes
// first, so the later tests only see points on the frame.
int32_t HitTest(const Wnd& w, POINT p) {
    const RECT outer = ScreenRect(w);
    if (!inside(outer, p)) return HTNOWHERE;
    const POINT origin = ClientOrigin(w);
    const RECT client{origin.x, origin.y, origin.x + ClientWidth(w), origin.y + ClientHeight(w)};
    if (inside(client, p)) return HTCLIENT;
    const int32_t edge = (w.style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : 0;
    // A maximised or minimised window has no sizing edges; its border points fall through to the
    // tests below.
    if (edge > 0 && !(w.style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        const bool left = p.x < outer.left + edge;
        const bool right = p.x >= outer.right - edge;
        const bool top = p.y < outer.top + edge;
        const bool bottom = p.y >= outer.bottom - edge;
        // Corners are squares of the edge's size. For an outer corner at 0,0 and an edge of 4, the
        // point 2,3 is HTTOPLEFT while 6,3 is HTTOP.
        if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
    }
    // Tested before the caption, so a point that lies in both a box and the caption goes to the
    // box.
    for (int32_t box : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU}) {
        if (inside(FrameBoxRect(w, box), p)) return box;
    }
    if (inside(CaptionRect(w), p)) return HTCAPTION;
    // This rectangle is relative to the window's outer corner, so it is shifted to the screen
    // before the test, unlike the box and caption rectangles above.
    const RECT bar = MenuBarRect(w);
    if (inside({outer.left + bar.left, outer.top + bar.top, outer.left + bar.right,
                outer.top + bar.bottom},
               p)) {
        return HTMENU;
    }
    // The bar is taken to run only as high as the client area, so the corner where two scroll bars
    // meet belongs to neither and ends as HTBORDER.
    if ((w.style & WS_VSCROLL) && p.x >= client.right && p.y >= client.top && p.y < client.bottom) {
        return HTVSCROLL;
    }
    if ((w.style & WS_HSCROLL) && p.y >= client.bottom && p.x >= client.left &&
        p.x < client.right) {
        return HTHSCROLL;
    }
    return HTBORDER;
}

}  // namespace detail

using namespace detail;

namespace {

// One value per thread, so a failure on one thread does not disturb another. Success does not
// reset it here, so it means something only after a call has reported failure.
thread_local uint32_t lastError = 0;

// Names match without regard to case, so "Panel" and "PANEL" are one class. The shared pointer
// keeps the class alive for the caller even if it is unregistered meanwhile.
std::shared_ptr<WndClass> findClass(const char* name) {
    if (!name) return nullptr;
    for (const auto& c : layer().classes) {
        if (strcasecmp(c->name.c_str(), name) == 0) return c;
    }
    return nullptr;
}

bool isTop(const Wnd& w) { return w.parent == 0; }

// A top-level window that being shown or placed on top makes the active window.
bool activates(const Wnd& w) { return isTop(w) && !(w.exStyle & WS_EX_NOACTIVATE); }

// The list of siblings the window sits in.
std::vector<HWND>* siblingsOf(const Wnd& w) {
    if (isTop(w)) return &layer().topLevels;
    Wnd* p = FindQuiet(w.parent);
    return p ? &p->children : nullptr;
}

// The rotation moves one entry to the front and keeps the order of the rest: raising C in A, B, C
// gives C, A, B. A window that is not in the list changes nothing.
void toFront(const Wnd& w) {
    std::vector<HWND>* list = siblingsOf(w);
    if (!list) return;
    auto at = std::find(list->begin(), list->end(), w.self);
    if (at != list->end()) std::rotate(list->begin(), at, at + 1);
}

// Must run before the window's slot is freed, since it reads the window's own handle and needs a
// parent that still resolves.
void unlink(const Wnd& w) {
    std::vector<HWND>* list = siblingsOf(w);
    if (list) list->erase(std::remove(list->begin(), list->end(), w.self), list->end());
}

// Takes ownership of the window and puts it in the first free slot. When the slots are used up it
// returns 0 and the window is destroyed with the argument.
HWND newSlot(std::unique_ptr<Wnd> w) {
    Layer& l = layer();
    std::lock_guard<std::mutex> hold(l.lock);
    size_t slot = 0;
    while (slot < l.slots.size() && l.slots[slot]) ++slot;
    if (slot >= slotMask) return 0;
    if (slot == l.slots.size()) {
        l.slots.emplace_back();
        l.generations.push_back(1);
    }
    // Slot 2 in generation 1 gives 0x00010003; after that window is freed, the next one in the
    // slot gets 0x00020003, so the old handle no longer resolves.
    const HWND handle = HWND(uint32_t(l.generations[slot]) << slotBits | uint32_t(slot + 1));
    w->self = handle;
    l.slots[slot] = std::move(w);
    return handle;
}

// The handle must be live, for the slot number is used unchecked. The entry is emptied but not
// erased, because erasing would renumber the slots above it and break their handles.
void freeSlot(HWND window) {
    Layer& l = layer();
    std::lock_guard<std::mutex> hold(l.lock);
    const size_t slot = slotOf(window);
    l.slots[slot].reset();
    // Generation 0 never appears, so no handle is ever 0 in its upper half by accident.
    if (++l.generations[slot] == 0) l.generations[slot] = 1;
}

// Where WM_MOVE puts the client origin: the parent's client coordinates for a child.
POINT moveOrigin(const Wnd& w) {
    const RECT f = FrameOf(w);
    return {w.rect.left + f.left, w.rect.top + f.top};
}

// Minimised wins if both bits are set, in step with ClientWidth and ClientHeight, which then
// report 0.
uint32_t sizeKind(const Wnd& w) {
    if (w.style & WS_MINIMIZE) return SIZE_MINIMIZED;
    if (w.style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// The size is worked out when the message is sent, so it reflects anything an earlier handler
// changed.
void sendSize(HWND window) {
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    Call(window, WM_SIZE, sizeKind(*w), MAKELPARAM(ClientWidth(*w), ClientHeight(*w)));
}

void sendMove(HWND window) {
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    const POINT o = moveOrigin(*w);
    Call(window, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
}

// Walks a copy of the child list, so the loop stays valid if the list changes on the way.
void invalidateTree(HWND window) {
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    InvalidateRect(window, nullptr, true);
    InvalidateFrame(window);
    for (HWND child : std::vector<HWND>(w->children)) invalidateTree(child);
}

void tellPlaced(const Wnd& w) {
    if (isTop(w)) CurrentDriver().WindowPlaced(w.self, w.rect);
}

// Moves the window to the rectangle (its place coordinates) and says what changed.
void place(HWND window, const RECT& to, bool repaint) {
    Wnd* w = FindQuiet(window);
    if (!w) return;
    // The old origin and size must be taken before the rectangle changes, as both are derived from
    // it. They decide which messages go out: a shift by 10 at the same size sends WM_MOVE but no
    // WM_SIZE.
    const POINT oldOrigin = moveOrigin(*w);
    const int32_t oldWidth = ClientWidth(*w);
    const int32_t oldHeight = ClientHeight(*w);
    if (w->parent && repaint) {
        // What the window covered shows the parent again.
        RECT old = w->rect;
        InvalidateRect(w->parent, &old, true);
    }
    w->rect = to;
    tellPlaced(*w);
    const POINT origin = moveOrigin(*w);
    const bool moved = origin.x != oldOrigin.x || origin.y != oldOrigin.y;
    const bool sized = ClientWidth(*w) != oldWidth || ClientHeight(*w) != oldHeight;
    if (moved) sendMove(window);
    if (sized) sendSize(window);
    // A new size redraws the tree even if the caller asked for no repaint.
    if (repaint || sized) invalidateTree(window);
}

// The next top-level window that can take the activation from the window going away.
HWND nextActive(HWND leaving) {
    // The list runs front to back, so the first match is the topmost usable window. The 0 at the
    // end leaves no window active.
    for (HWND top : layer().topLevels) {
        const Wnd* w = FindQuiet(top);
        if (top != leaving && w && !w->destroying && (w->style & WS_VISIBLE) &&
            !(w->style & (WS_DISABLED | WS_MINIMIZE))) {
            return top;
        }
    }
    return 0;
}

// Takes the focus, the capture and the activation away from the window's tree.
void leaveTree(HWND window) {
    // Each step below can run window procedures, so the tests use handles and read the Layer
    // afresh instead of holding a Wnd pointer. Focus and capture may sit on a descendant, while
    // only a top-level window is ever active, hence the plain comparison for the last one.
    Layer& l = layer();
    if (l.capture && InTree(window, l.capture)) ReleaseCapture();
    if (l.focus && InTree(window, l.focus)) SetFocus(0);
    if (l.active == window) SetActiveWindow(nextActive(window));
}

// Marks the whole tree before any destroy message is sent, so a DestroyWindow from one of those
// handlers returns at once. Parents are listed before their children, an order DestroyWindow uses
// both forwards and backwards.
void collect(HWND window, std::vector<HWND>& out) {
    Wnd* w = FindQuiet(window);
    if (!w) return;
    w->destroying = true;
    out.push_back(window);
    for (HWND child : w->children) collect(child, out);
}

// Frees children before their parent. They are not unlinked one by one, because the parent's list
// goes with the parent; only the root of the tree needs unlink beforehand.
void release(HWND window) {
    Wnd* w = FindQuiet(window);
    if (!w) return;
    for (HWND child : std::vector<HWND>(w->children)) release(child);
    if (isTop(*w)) CurrentDriver().WindowDestroyed(window);
    ForgetDropTarget(window);
    // The menu bar goes with its window.
    if (w->menu) {
        const HMENU menu = w->menu;
        // Cleared first, so the window no longer names the menu while it is being destroyed.
        w->menu = 0;
        DestroyMenu(menu);
    }
    // Must come before freeSlot, which destroys the Wnd. UnregisterClass refuses a class until
    // this count is back to 0.
    w->windowClass->windows--;
    freeSlot(window);
}

}  // namespace

// For changes to the frame that leave the outer rectangle alone. The caller passes the client size
// measured before the change. WM_MOVE is sent in any case, since a menu bar, for example, moves
// the client origin down without moving the window.
void detail::FrameChanged(HWND window, int32_t oldWidth, int32_t oldHeight) {
    const Wnd* w = FindQuiet(window);
    if (!w) return;
    const bool sized = ClientWidth(*w) != oldWidth || ClientHeight(*w) != oldHeight;
    sendMove(window);
    if (sized) sendSize(window);
    invalidateTree(window);
}

namespace {

// Changes the visible bit and returns its former value. It does not activate the window on
// showing; ShowWindow and SetWindowPos decide that for themselves.
bool showWindow(HWND window, bool visible) {
    Wnd* w = Find(window);
    if (!w) return false;
    const bool was = w->style & WS_VISIBLE;
    if (was == visible) return was;
    if (!visible) {
        // Done while the window is still marked visible. It can send messages, so the window is
        // looked up again before its style is touched.
        leaveTree(window);
        w = FindQuiet(window);
        if (!w) return was;
        w->style &= ~WS_VISIBLE;
        if (w->parent) {
            // The rectangle is in the parent's client coordinates, as InvalidateRect on the parent
            // needs; the area the child covered is drawn again.
            RECT old = w->rect;
            InvalidateRect(w->parent, &old, true);
        }
    } else {
        w->style |= WS_VISIBLE;
        invalidateTree(window);
    }
    w = FindQuiet(window);
    if (w && isTop(*w)) CurrentDriver().WindowShown(window, visible);
    return was;
}

// The area a maximised window fills: the parent's client area for a child, the whole screen
// otherwise.
RECT screenArea(const Wnd& w) {
    if (const Wnd* p = FindQuiet(w.parent)) return {0, 0, ClientWidth(*p), ClientHeight(*p)};
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Switches between maximised, minimised and normal (state 0). Minimising keeps the outer
// rectangle; only the client size becomes 0, through the style bit.
void setState(HWND window, uint32_t state) {
    Wnd* w = FindQuiet(window);
    if (!w) return;
    // Recorded only from the normal state. A window at 100 to 400 that is maximised and then
    // minimised still restores to 100 to 400, not to the maximised size.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restore = w->rect;
    const RECT to = state == WS_MAXIMIZE ? screenArea(*w) : state == 0 ? w->restore : w->rect;
    w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | state;
    const RECT old = w->rect;
    w->rect = to;
    tellPlaced(*w);
    const bool moved = old.left != to.left || old.top != to.top;
    if (moved) sendMove(window);
    // Sent even if the numbers are unchanged, because the kind of size in wParam may be new. The
    // style is set beforehand, since sizeKind and the client size read it.
    sendSize(window);
    invalidateTree(window);
}

}  // namespace

uint32_t GetLastError() { return lastError; }
void SetLastError(uint32_t error) { lastError = error; }

bool RegisterClass(const WNDCLASS& windowClass) {
    if (!windowClass.lpszClassName || !*windowClass.lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (findClass(windowClass.lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return false;
    }
    auto c = std::make_shared<WndClass>();
    c->name = windowClass.lpszClassName;
    c->style = windowClass.style;
    c->proc = windowClass.lpfnWndProc;
    c->instance = windowClass.hInstance;
    std::lock_guard<std::mutex> hold(layer().lock);
    layer().classes.push_back(std::move(c));
    return true;
}

// Refused while windows of the class exist. A class dropped during a running Call lives until that
// call returns, through the pointer held there.
bool UnregisterClass(const char* className, uintptr_t) {
    std::shared_ptr<WndClass> c = findClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return false;
    }
    auto& classes = layer().classes;
    std::lock_guard<std::mutex> hold(layer().lock);
    classes.erase(std::remove(classes.begin(), classes.end(), c), classes.end());
    return true;
}

// Builds the window hidden, links it in front of its siblings, sends WM_CREATE, WM_SIZE and
// WM_MOVE, and only then shows it. Handlers may destroy the window at any of these steps, so the
// handle is checked again before it is returned.
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parent,
                    uintptr_t menu, uintptr_t instance, void* param) {
    RegisterSystemClasses();
    std::shared_ptr<WndClass> c = findClass(className);
    if (!c) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return 0;
    }
    if (parent && !Find(parent)) return 0;
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return 0;
    }
    auto w = std::make_unique<Wnd>();
    w->windowClass = c;
    w->title = title ? title : "";
    // Shown after creation, as the visible style asks.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    // WS_CHILD decides what two arguments mean. For a child, parent is the real parent and menu
    // its id. Otherwise parent becomes the owner, whose destruction takes this window along, and
    // menu is only handed on in the CREATESTRUCT.
    w->parent = (style & WS_CHILD) ? parent : 0;
    w->owner = (style & WS_CHILD) ? 0 : parent;
    w->id = (style & WS_CHILD) ? menu : 0;
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w->restore = w->rect;
    const HWND window = newSlot(std::move(w));
    if (!window) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Counted only once the slot is taken, so a failed creation leaves the class free to be
    // unregistered; release undoes it.
    c->windows++;
    Wnd* made = FindQuiet(window);
    if (made->parent) {
        FindQuiet(parent)->children.insert(FindQuiet(parent)->children.begin(), window);
    } else {
        layer().topLevels.insert(layer().topLevels.begin(), window);
        CurrentDriver().WindowCreated(window);
        CurrentDriver().WindowPlaced(window, made->rect);
        CurrentDriver().WindowTitled(window, made->title.c_str());
    }
    CREATESTRUCT create{param, instance,           menu,      parent, height, width, y, x,
                        style, title ? title : "", className, exStyle};
    // A procedure refuses the window by answering -1. The window is already linked by now, so it
    // goes through the full DestroyWindow, and the error is set afterwards so that handlers run on
    // the way cannot overwrite it.
    if (Call(window, WM_CREATE, 0, LPARAM(&create)) == -1) {
        DestroyWindow(window);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    sendSize(window);
    sendMove(window);
    if (!FindQuiet(window)) return 0;
    if (style & WS_VISIBLE) {
        const int32_t show = (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                             : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                     : SW_SHOW;
        // Cleared so that setState sees a normal window and records the requested rectangle as the
        // one to restore.
        FindQuiet(window)->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        ShowWindow(window, show);
    }
    return FindQuiet(window) ? window : 0;
}

// Destroys owned windows, gives up focus, capture and activation, hides the window, sends the
// destroy messages, and only then unlinks and frees the tree. Messages go out between these steps,
// so the handle is looked up after each; a window already gone counts as success.
bool DestroyWindow(HWND window) {
    Wnd* w = Find(window);
    if (!w) return false;
    if (w->destroying) return true;
    // Owned windows go first, whole.
    std::vector<HWND> owned;
    // Collected first, because each DestroyWindow changes the list being walked.
    for (HWND top : layer().topLevels) {
        const Wnd* t = FindQuiet(top);
        if (t && t->owner == window) owned.push_back(top);
    }
    for (HWND o : owned) DestroyWindow(o);
    if (!FindQuiet(window)) return true;
    leaveTree(window);
    w = FindQuiet(window);
    if (!w || w->destroying) return true;
    if (w->style & WS_VISIBLE) showWindow(window, false);
    std::vector<HWND> tree;
    collect(window, tree);
    // WM_DESTROY goes from parents to children and WM_NCDESTROY back from the deepest up. The
    // slots are freed after both rounds, so handles in the tree still resolve inside the handlers.
    for (HWND h : tree) Call(h, WM_DESTROY, 0, 0);
    for (auto at = tree.rbegin(); at != tree.rend(); ++at) Call(*at, WM_NCDESTROY, 0, 0);
    w = FindQuiet(window);
    if (!w) return true;
    unlink(*w);
    release(window);
    return true;
}

// Holds the lock that newSlot and freeSlot take, so the slots cannot change during the lookup.
bool IsWindow(HWND window) {
    std::lock_guard<std::mutex> hold(layer().lock);
    return FindQuiet(window) != nullptr;
}

// A top-level window answers with its owner, or 0 if it has none.
HWND GetParent(HWND window) {
    const Wnd* w = Find(window);
    return w ? (w->parent ? w->parent : w->owner) : 0;
}

bool IsChild(HWND parent, HWND window) {
    return parent != window && FindQuiet(parent) && InTree(parent, window);
}

HWND GetAncestorTop(HWND window) {
    const Wnd* w = Find(window);
    while (w && w->parent) w = FindQuiet(w->parent);
    return w ? w->self : 0;
}

// Returns the window's own earlier visible bit, whatever its ancestors are. Size state changes
// before the window is shown, so it appears at its final place.
bool ShowWindow(HWND window, int32_t command) {
    Wnd* w = Find(window);
    if (!w) return false;
    const bool was = w->style & WS_VISIBLE;
    switch (command) {
        case SW_HIDE: return showWindow(window, false);
        case SW_SHOWMAXIMIZED: setState(window, WS_MAXIMIZE); break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE: setState(window, WS_MINIMIZE); break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            // Other commands that reach the default branch, such as SW_SHOW, keep a minimised or
            // maximised state.
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) setState(window, 0);
            break;
        default: break;
    }
    showWindow(window, true);
    w = FindQuiet(window);
    if (!w) return was;
    // Minimising this way hands the activation on. SW_SHOWMINIMIZED takes the other branch and
    // activates the window instead.
    if (command == SW_MINIMIZE) {
        if (layer().active == window) SetActiveWindow(nextActive(window));
    } else if (activates(*w) && !(w->style & WS_DISABLED)) {
        SetActiveWindow(window);
    }
    return was;
}

bool IsWindowVisible(HWND window) {
    const Wnd* w = FindQuiet(window);
    return w && Shown(*w);
}

bool IsIconic(HWND window) {
    const Wnd* w = FindQuiet(window);
    return w && (w->style & WS_MINIMIZE);
}

bool IsZoomed(HWND window) {
    const Wnd* w = FindQuiet(window);
    return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before, not whether the call worked.
bool EnableWindow(HWND window, bool enable) {
    Wnd* w = Find(window);
    if (!w) return false;
    const bool wasDisabled = w->style & WS_DISABLED;
    if (wasDisabled == !enable) return wasDisabled;
    if (!enable) {
        Layer& l = layer();
        // Input is taken away before the bit is set, so a window being disabled gives up capture
        // and focus held anywhere in its tree. Both steps send messages, hence the new lookup.
        if (l.capture && InTree(window, l.capture)) ReleaseCapture();
        if (l.focus && InTree(window, l.focus)) SetFocus(0);
        w = FindQuiet(window);
        if (!w) return wasDisabled;
        w->style |= WS_DISABLED;
    } else {
        w->style &= ~WS_DISABLED;
    }
    Call(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND window) {
    const Wnd* w = FindQuiet(window);
    return w && !(w->style & WS_DISABLED);
}

// The title is not written here: WM_SETTEXT goes to the window's procedure, and a non-zero answer
// counts as success.
bool SetWindowText(HWND window, const char* text) {
    if (!Find(window)) return false;
    return SendMessage(window, WM_SETTEXT, 0, LPARAM(text ? text : "")) != 0;
}

int32_t GetWindowText(HWND window, char* buffer, int32_t size) {
    const Wnd* w = Find(window);
    if (!w || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns 3.
    const int32_t n = std::min(int32_t(w->title.size()), size - 1);
    w->title.copy(buffer, size_t(n));
    buffer[n] = 0;
    return n;
}

int32_t GetWindowTextLength(HWND window) {
    const Wnd* w = Find(window);
    return w ? int32_t(w->title.size()) : 0;
}

bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    if (!Find(window)) return false;
    place(window, {x, y, x + std::max(0, width), y + std::max(0, height)}, repaint);
    return true;
}

bool SetWindowPos(HWND window, HWND, int32_t x, int32_t y, int32_t width, int32_t height,
                  uint32_t flags) {
    Wnd* w = Find(window);
    if (!w) return false;
    RECT to = w->rect;
    // Moving shifts all four sides, so the size survives SWP_NOSIZE; sizing then measures from the
    // new left and top. A window from 10 to 110 moved to x 50 spans 50 to 150, and with a width of
    // 30 it ends at 80.
    if (!(flags & SWP_NOMOVE)) {
        to.right += x - to.left;
        to.bottom += y - to.top;
        to.left = x;
        to.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        to.right = to.left + std::max(0, width);
        to.bottom = to.top + std::max(0, height);
    }
    if (!(flags & SWP_NOZORDER)) toFront(*w);
    place(window, to, !(flags & SWP_NOREDRAW));
    if (flags & SWP_HIDEWINDOW) showWindow(window, false);
    if (flags & SWP_SHOWWINDOW) showWindow(window, true);
    w = FindQuiet(window);
    // Activation goes with a change of order: SWP_NOZORDER suppresses it just as SWP_NOACTIVATE
    // does.
    if (w && activates(*w) && !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) &&
        !(flags & SWP_NOZORDER)) {
        SetActiveWindow(window);
    }
    return true;
}

bool BringWindowToTop(HWND window) {
    Wnd* w = Find(window);
    if (!w) return false;
    // Done here and not left to activation, since Activate returns early for the window that is
    // already active.
    toFront(*w);
    if (!isTop(*w)) return true;
    CurrentDriver().WindowRaised(window);
    SetActiveWindow(window);
    return true;
}

// A child stands for its top-level window. A bad handle becomes 0, which BringWindowToTop rejects.
bool SetForegroundWindow(HWND window) { return BringWindowToTop(GetAncestorTop(window)); }

HWND GetForegroundWindow() { return layer().active; }

bool GetWindowRect(HWND window, RECT* rect) {
    const Wnd* w = Find(window);
    if (!w || !rect) return false;
    *rect = ScreenRect(*w);
    return true;
}

bool GetClientRect(HWND window, RECT* rect) {
    const Wnd* w = Find(window);
    if (!w || !rect) return false;
    *rect = {0, 0, ClientWidth(*w), ClientHeight(*w)};
    return true;
}

bool ClientToScreen(HWND window, POINT* point) {
    const Wnd* w = Find(window);
    if (!w || !point) return false;
    const POINT o = ClientOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return true;
}

bool ScreenToClient(HWND window, POINT* point) {
    const Wnd* w = Find(window);
    if (!w || !point) return false;
    const POINT o = ClientOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return true;
}

// Grows a wanted client rectangle to the outer one. With an edge of 4 and a caption of 20,
// 0,0,100,50 becomes -4,-24,104,54. The probe has no menu of its own, so the menu height is added
// from the argument.
bool AdjustWindowRect(RECT* rect, uint32_t style, bool menu) {
    if (!rect) return false;
    Wnd probe;
    // Scroll bars lie inside the outer rectangle but are not counted here.
    probe.style = style & ~(WS_VSCROLL | WS_HSCROLL);
    const RECT f = FrameOf(probe);
    rect->left -= f.left;
    rect->top -= f.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += f.right;
    rect->bottom += f.bottom;
    return true;
}

namespace {

// Children are tried front first and the first hit wins. A point on this window's frame stops here
// without looking at children.
HWND deepest(HWND window, POINT p) {
    const Wnd* w = FindQuiet(window);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return 0;
    if (HitTest(*w, p) == HTNOWHERE) return 0;
    if (HitTest(*w, p) == HTCLIENT) {
        for (HWND child : w->children) {
            const HWND hit = deepest(child, p);
            if (!hit) continue;
            // A disabled child takes no input: the point falls to this window.
            const Wnd* c = FindQuiet(hit);
            return (c->style & WS_DISABLED) ? window : hit;
        }
    }
    return window;
}

}  // namespace

// Transparent top-level windows are passed over, so the point reaches what lies behind them. A
// disabled top-level window is still returned; only disabled children give way to their parent.
HWND WindowFromPoint(POINT point) {
    for (HWND top : layer().topLevels) {
        const Wnd* w = FindQuiet(top);
        if (w && (w->exStyle & WS_EX_TRANSPARENT)) continue;
        if (const HWND hit = deepest(top, point)) return hit;
    }
    return 0;
}

// A null class or title matches anything. Class names ignore case, titles must match exactly, and
// the frontmost match is returned.
HWND FindWindow(const char* className, const char* title) {
    for (HWND top : layer().topLevels) {
        const Wnd* w = FindQuiet(top);
        if (!w) continue;
        if (className && strcasecmp(w->windowClass->name.c_str(), className) != 0) continue;
        if (title && w->title != title) continue;
        return top;
    }
    return 0;
}

// Index 0 is the one extra word each window carries. A result of 0 may be a stored value or a
// failure.
intptr_t GetWindowLongPtr(HWND window, int32_t index) {
    const Wnd* w = Find(window);
    if (!w) return 0;
    switch (index) {
        case 0: return w->extra;
        case GWL_ID: return intptr_t(w->id);
        case GWL_STYLE: return intptr_t(w->style);
        case GWL_EXSTYLE: return intptr_t(w->exStyle);
        case GWLP_USERDATA: return w->userData;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

intptr_t GetWindowLong(HWND window, int32_t index) { return GetWindowLongPtr(window, index); }

intptr_t SetWindowLongPtr(HWND window, int32_t index, intptr_t value) {
    Wnd* w = Find(window);
    if (!w) return 0;
    intptr_t old = 0;
    switch (index) {
        case 0:
            old = w->extra;
            w->extra = value;
            break;
        case GWL_ID:
            old = intptr_t(w->id);
            w->id = uintptr_t(value);
            break;
        case GWL_STYLE:
            old = intptr_t(w->style);
            // Frame and client size are derived from the style on request, so they follow the new
            // bits at once; no WM_SIZE is sent from here.
            w->style = uint32_t(value);
            // Another frame: drawn again, and a window manager's part of it may differ.
            InvalidateFrame(window);
            tellPlaced(*w);
            break;
        case GWL_EXSTYLE:
            old = intptr_t(w->exStyle);
            w->exStyle = uint32_t(value);
            break;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); break;
    }
    return old;
}

HWND SetFocus(HWND window) {
    Layer& l = layer();
    const HWND old = l.focus;
    if (window == 0) {
        // Cleared before the message, so a handler that asks for the focus already sees 0.
        l.focus = 0;
        if (old) Call(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    const Wnd* w = Find(window);
    if (!w || (w->style & WS_DISABLED)) return 0;
    if (window == old) return old;
    const HWND top = GetAncestorTop(window);
    // The top-level window must be active before its child takes the focus. This sends
    // WM_ACTIVATE, whose handler may destroy the window or set the focus itself, so both are
    // checked next.
    if (top != l.active) SetActiveWindow(top);
    if (!FindQuiet(window) || l.focus == window) return old;
    // Read again, because the activation may already have taken the focus from the old window. The
    // return value stays the holder at entry.
    const HWND losing = l.focus;
    l.focus = window;
    if (losing) Call(losing, WM_KILLFOCUS, window, 0);
    // Skipped if the WM_KILLFOCUS handler destroyed the window or moved the focus elsewhere.
    if (FindQuiet(window) && l.focus == window) Call(window, WM_SETFOCUS, losing, 0);
    return old;
}

HWND GetFocus() { return layer().focus; }

HWND SetActiveWindow(HWND window) { return Activate(window, WA_ACTIVE); }

// Makes a window's top-level ancestor active, or none for 0, and returns the former one. The kind
// is passed on as wParam of WM_ACTIVATE.
HWND detail::Activate(HWND window, uint32_t kind) {
    Layer& l = layer();
    const HWND old = l.active;
    if (window) {
        window = GetAncestorTop(window);
        if (!window) return 0;
    }
    if (window == old) return old;
    // Set before any message, so a nested call for the same window returns at once instead of
    // repeating the exchange.
    l.active = window;
    // The captions change colour.
    InvalidateFrame(old);
    InvalidateFrame(window);
    if (old && FindQuiet(old)) {
        if (l.focus && InTree(old, l.focus)) SetFocus(0);
        Call(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(window));
    }
    // The old window's handlers may have activated another window or destroyed this one; in that
    // case it is neither raised nor told.
    if (window && FindQuiet(window) && l.active == window) {
        toFront(*FindQuiet(window));
        Call(window, WM_ACTIVATE, kind, LPARAM(old));
    }
    return old;
}

HWND GetActiveWindow() { return layer().active; }

HWND SetCapture(HWND window) {
    Layer& l = layer();
    const HWND old = l.capture;
    if (window && !Find(window)) return 0;
    l.capture = window;
    // Taking the capture again for the same window sends nothing.
    if (old && old != window) Call(old, WM_CAPTURECHANGED, 0, LPARAM(window));
    return old;
}

bool ReleaseCapture() {
    Layer& l = layer();
    const HWND old = l.capture;
    // Cleared first, so a handler that calls ReleaseCapture again finds no holder and the messages
    // end there.
    l.capture = 0;
    if (old) Call(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() { return layer().capture; }

uint32_t GetDoubleClickTime() { return 500; }

}  // namespace gui
