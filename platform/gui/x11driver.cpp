// The window layer's headers come before Xlib's, whose macros would rename their words.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gui/dcobject.h"
#include "platform/gui/drawlib.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/messages.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "platform/gui/wintable.h"
#include "platform/os/debugout.h"

// Xlib's headers, through the driver's own.
#include "platform/gui/x11driver.h"
#include "platform/gui/x11lib.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace gui {

namespace {

// Nothing can be done without the display: the program ends rather than waiting on a dead
// socket.
int lostConnection(::Display* display) {
    std::fprintf(stderr, "lost the connection to the X display %s\n", DisplayString(display));
    std::_Exit(1);
}

// The major code of MIT-SHM, and whether a request of it failed (a server on another machine
// cannot attach our memory).
int shmRequest = -1;
bool shmFailed = false;

// A request that failed (a window that went away meanwhile) is noted, not fatal.
int protocolError(::Display* display, XErrorEvent* error) {
    if (error->request_code == shmRequest) shmFailed = true;
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[256];
    std::snprintf(line, sizeof line, "X error: %s (request %u)\n", text, error->request_code);
    os::DebugOutput(line);
    return 0;
}

// The surface's words are ARGB in the machine's byte order: a true-colour visual with these
// masks and 32 bits a pixel takes them as they are.
bool fitsSurface(const ::Visual* visual, int32_t depth, ::Display* display) {
    if (depth != 24 && depth != 32) return false;
    if (visual->c_class != TrueColor || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
        return false;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool fits = false;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) fits = formats[i].bits_per_pixel == 32;
    }
    XFree(formats);
    return fits;
}

// Windows with a frame of their own are managed; popups (menus, tooltips, the drag image) are
// placed exactly where the program puts them.
bool isPopup(HWND window) {
    const auto style = uint32_t(GetWindowLong(window, GWL_STYLE));
    return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION;
}

// The widths of the borders and caption that a window manager draws in place of the layer's
// own: the X window holds only what lies inside them. Unmanaged popups hold their whole frame.
RECT decorationOf(HWND window) {
    const detail::Wnd* w = detail::FindQuiet(window);
    if (!w || isPopup(window)) return {0, 0, 0, 0};
    return detail::BorderOf(*w);
}

// The X window's rectangle on the screen for the window's outer rectangle.
RECT innerOf(HWND window, const RECT& outer) {
    const RECT d = decorationOf(window);
    return {outer.left + d.left, outer.top + d.top,
            std::max(outer.left + d.left, outer.right - d.right),
            std::max(outer.top + d.top, outer.bottom - d.bottom)};
}

int cursorIndex(uintptr_t cursor) {
    switch (cursor) {
        case IDC_ARROW: return 0;
        case IDC_WAIT: return 1;
        case IDC_IBEAM: return 2;
        case IDC_NO: return 3;
        default: return -1;
    }
}

constexpr long eventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                           ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                           FocusChangeMask;

}  // namespace

std::unique_ptr<X11Driver> X11Driver::Open(std::string& error) {
    if (!os::LibraryTable<X11Library>()) {
        error = std::string("cannot load ") + X11Library::kName;
        return nullptr;
    }
    XInitThreads();
    const char* name = std::getenv("DISPLAY");
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = std::string("cannot open the X display ") + (name ? name : "");
        return nullptr;
    }
    const int screen = DefaultScreen(display);
    ::Visual* visual = DefaultVisual(display, screen);
    const int32_t depth = DefaultDepth(display, screen);
    if (!fitsSurface(visual, depth, display)) {
        error = std::string("the X display ") + DisplayString(display) +
                " has no 24-bit true-colour visual";
        XCloseDisplay(display);
        return nullptr;
    }
    XSetIOErrorHandler(lostConnection);
    XSetErrorHandler(protocolError);
    return std::unique_ptr<X11Driver>(new X11Driver(display, visual, depth));
}

X11Driver::X11Driver(::Display* display, ::Visual* visual, int32_t depth)
    : display_(display),
      visual_(visual),
      depth_(depth),
      root_(DefaultRootWindow(display)),
      gc_(XCreateGC(display, root_, 0, nullptr)),
      protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
      deleteWindow_(XInternAtom(display, "WM_DELETE_WINDOW", False)),
      netWmName_(XInternAtom(display, "_NET_WM_NAME", False)),
      utf8String_(XInternAtom(display, "UTF8_STRING", False)) {
    const unsigned int shapes[4] = {XC_left_ptr, XC_watch, XC_xterm, XC_X_cursor};
    for (int i = 0; i < 4; ++i) cursors_[i] = XCreateFontCursor(display_, shapes[i]);
    shownCursor_ = cursors_[0];
    // The modifier bit that Num Lock sets, wherever the keyboard map put it.
    const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display_);
    for (int mod = 0; mod < 8 && numLock; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[mod * map->max_keypermod + k] == numLock) numLockMask_ = 1u << mod;
        }
    }
    XFreeModifiermap(map);
    syncLocks();
    int event = 0;
    int error = 0;
    selectionOwner_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = std::make_unique<XClipboard>(display_, selectionOwner_);
    AddEventHook([this](XEvent& event) { return clipboard_->Handle(event); });
    dnd_ = std::make_unique<XDnd>(*this, *clipboard_, selectionOwner_);
    AddEventHook([this](XEvent& event) { return dnd_->Handle(event); });
    if (os::LibraryTable<XextLibrary>() && XShmQueryExtension(display_) &&
        XQueryExtension(display_, "MIT-SHM", &shmRequest, &event, &error)) {
        shared_.usable = true;
        shared_.completion = XShmGetEventBase(display_) + ShmCompletion;
    }
}

X11Driver::~X11Driver() {
    for (const auto& [window, shown] : windows_) XDestroyWindow(display_, shown.window);
    for (::Cursor c : cursors_) XFreeCursor(display_, c);
    dnd_.reset();
    clipboard_.reset();
    XDestroyWindow(display_, selectionOwner_);
    XFreeGC(display_, gc_);
    dropSharedMemory();
    XCloseDisplay(display_);
}

int32_t X11Driver::ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }

int32_t X11Driver::ScreenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

void X11Driver::WindowCreated(HWND window) {
    RECT outer{};
    GetWindowRect(window, &outer);
    const RECT r = innerOf(window, outer);
    XSetWindowAttributes a{};
    a.background_pixmap = 0;
    a.bit_gravity = NorthWestGravity;
    a.event_mask = eventMask;
    a.override_redirect = isPopup(window);
    a.cursor = shownCursor_;
    const ::Window x = XCreateWindow(
        display_, root_, r.left, r.top, unsigned(std::max(1, r.right - r.left)),
        unsigned(std::max(1, r.bottom - r.top)), 0, depth_, InputOutput, visual_,
        CWBackPixmap | CWBitGravity | CWEventMask | CWOverrideRedirect | CWCursor, &a);
    XSetWMProtocols(display_, x, &deleteWindow_, 1);
    // The program chose the place: a window manager keeps it.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    XSetWMNormalHints(display_, x, &hints);
    dnd_->Announce(x);
    windows_[window] = {x, 0};
    owners_[x] = window;
}

void X11Driver::WindowDestroyed(HWND window) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    owners_.erase(it->second.window);
    XDestroyWindow(display_, it->second.window);
    windows_.erase(it);
}

void X11Driver::WindowPlaced(HWND window, const RECT& rect) {
    const auto it = windows_.find(window);
    if (it == windows_.end() || window == configuring_) return;
    it->second.placedSerial = NextRequest(display_);
    const RECT r = innerOf(window, rect);
    XMoveResizeWindow(display_, it->second.window, r.left, r.top,
                      unsigned(std::max(1, r.right - r.left)),
                      unsigned(std::max(1, r.bottom - r.top)));
}

void X11Driver::WindowShown(HWND window, bool shown) {
    const ::Window x = XWindowOf(window);
    if (!x) return;
    if (shown) {
        XMapWindow(display_, x);
    } else {
        XUnmapWindow(display_, x);
    }
}

void X11Driver::WindowTitled(HWND window, const char* title) {
    const ::Window x = XWindowOf(window);
    if (!x || !title) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(title);
    const int length = int(std::strlen(title));
    XChangeProperty(display_, x, netWmName_, utf8String_, 8, PropModeReplace, bytes, length);
    XChangeProperty(display_, x, XA_WM_NAME, utf8String_, 8, PropModeReplace, bytes, length);
}

// A window manager takes the raise as a request, and may stack as it likes.
void X11Driver::WindowRaised(HWND window) {
    if (const ::Window x = XWindowOf(window)) XRaiseWindow(display_, x);
}

void X11Driver::WindowPainted(HWND window, const RECT& painted) {
    present(window, painted.left, painted.top, painted.right - painted.left,
            painted.bottom - painted.top);
}

void X11Driver::CursorChanged(uintptr_t cursor) {
    const int index = cursorIndex(cursor);
    shownCursor_ = index < 0 ? 0 : cursors_[index];
    for (const auto& [window, shown] : windows_)
        XDefineCursor(display_, shown.window, shownCursor_);
}

void X11Driver::PointerHeld(HWND window) {
    const ::Window x = XWindowOf(window);
    if (!x) {
        XUngrabPointer(display_, CurrentTime);
        return;
    }
    // Refused when another program holds the pointer: the menu then sees only presses in the
    // program's own windows.
    XGrabPointer(display_, x, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, 0, shownCursor_, CurrentTime);
}

void X11Driver::Poll() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

int X11Driver::InputHandle() const { return ConnectionNumber(display_); }

// Flushes what is buffered for the server and reads what has arrived, without waiting.
bool X11Driver::InputPending() { return XPending(display_) > 0; }

void X11Driver::ClipboardSet(const std::string& text) { clipboard_->Own(text); }

bool X11Driver::ClipboardGet(std::string& text) {
    if (holdsClipboard()) return false;
    text = clipboard_->Fetch();
    return true;
}

bool X11Driver::ClipboardOffersText(bool& offered) {
    if (holdsClipboard()) return false;
    offered = clipboard_->OffersText();
    return true;
}

bool X11Driver::holdsClipboard() {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    return XGetSelectionOwner(display_, clipboard) == selectionOwner_;
}

Driver::DragPlace X11Driver::DragPlaceAt(POINT point) { return dnd_->PlaceAt(point); }

uint32_t X11Driver::ForeignDragOver(const std::string& text, POINT point) {
    return dnd_->Over(text, point);
}

void X11Driver::ForeignDragLeave() { dnd_->Leave(); }

uint32_t X11Driver::ForeignDrop() { return dnd_->Drop(); }

void X11Driver::AddEventHook(std::function<bool(XEvent&)> hook) {
    hooks_.push_back(std::move(hook));
}

::Window X11Driver::XWindowOf(HWND window) const {
    const auto it = windows_.find(window);
    return it == windows_.end() ? 0 : it->second.window;
}

HWND X11Driver::WindowOfX(::Window window) const {
    const auto it = owners_.find(window);
    return it == owners_.end() ? 0 : it->second;
}

void X11Driver::handle(XEvent& event) {
    // The server has read the last shared picture before we waited for it.
    if (shared_.usable && event.type == shared_.completion) {
        shared_.pending = false;
        return;
    }
    for (auto& hook : hooks_) {
        if (hook(event)) return;
    }
    switch (event.type) {
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            if (HWND window = WindowOfX(e.window)) {
                const RECT d = decorationOf(window);
                present(window, e.x + d.left, e.y + d.top, e.width, e.height);
            }
            break;
        }
        case KeyPress: key(event.xkey, true); break;
        case KeyRelease: key(event.xkey, false); break;
        case ButtonPress: button(event.xbutton, true); break;
        case ButtonRelease: button(event.xbutton, false); break;
        case MotionNotify: InputMouseMove(event.xmotion.x_root, event.xmotion.y_root); break;
        case ConfigureNotify: configured(event.xconfigure); break;
        case FocusIn: focused(event.xfocus); break;
        case ClientMessage: message(event.xclient); break;
        // A changed keyboard map (another layout, a key given a new keysym) is read again.
        case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
        default: break;
    }
}

// A key with a virtual key of its own goes in as that key (the window layer makes its
// character); a character beyond ASCII, or of a key the table lacks, goes in alone.
void X11Driver::key(XKeyEvent& event, bool down) {
    char text[16];
    KeySym typed = 0;
    XLookupString(&event, text, sizeof text, &typed, nullptr);
    const uint32_t ch = x11::CharOfSym(typed);
    if (ch > 127) {
        if (down) InputChar(ch);
        return;
    }
    const KeySym plain = XLookupKeysym(&event, 0);
    const uint32_t vk = x11::KeyOfSym(x11::IsKeypadSym(typed) ? typed : plain);
    if (vk) {
        InputKey(vk, down);
    } else if (down && ch) {
        InputChar(ch);
    }
}

void X11Driver::button(const XButtonEvent& event, bool down) {
    InputMouseMove(event.x_root, event.y_root);
    switch (event.button) {
        case Button1: InputButton(Button::Left, down); break;
        case Button2: InputButton(Button::Middle, down); break;
        case Button3: InputButton(Button::Right, down); break;
        case Button4:
            if (down) InputWheel(WHEEL_DELTA);
            break;
        case Button5:
            if (down) InputWheel(-WHEEL_DELTA);
            break;
        default: break;
    }
}

// A window manager moved or sized the window: the window layer follows. The echoes of our own
// moves (up to the last one's serial) are not news.
void X11Driver::configured(const XConfigureEvent& event) {
    const HWND window = WindowOfX(event.window);
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    if (!event.send_event && event.serial <= it->second.placedSerial) return;
    int x = event.x;
    int y = event.y;
    // A real event counts from the parent, which is a manager's frame when there is one; a
    // manager's own event counts from the root.
    if (!event.send_event) {
        ::Window child = 0;
        XTranslateCoordinates(display_, event.window, root_, 0, 0, &x, &y, &child);
    }
    // The X window is the part inside the borders and caption.
    const RECT d = decorationOf(window);
    x -= d.left;
    y -= d.top;
    const int width = event.width + d.left + d.right;
    const int height = event.height + d.top + d.bottom;
    RECT now{};
    GetWindowRect(window, &now);
    if (now.left == x && now.top == y && now.right - now.left == width &&
        now.bottom - now.top == height) {
        return;
    }
    configuring_ = window;
    SetWindowPos(window, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    configuring_ = 0;
}

// The keyboard came to one of our windows from elsewhere: it becomes the active window. Focus
// that only follows the pointer, or moves within the window, changes nothing; nor does a window
// manager's focus on a window disabled under a modal one, whose keys stay with that one.
void X11Driver::focused(const XFocusChangeEvent& event) {
    if (event.mode != NotifyNormal && event.mode != NotifyWhileGrabbed) return;
    if (event.detail == NotifyPointer || event.detail == NotifyInferior) return;
    const HWND window = WindowOfX(event.window);
    if (!window || !IsWindowEnabled(window)) return;
    syncLocks();
    if (GetActiveWindow() != window) SetActiveWindow(window);
}

void X11Driver::message(const XClientMessageEvent& event) {
    const HWND window = WindowOfX(event.window);
    if (!window || event.message_type != protocols_ || event.format != 32) return;
    if (Atom(event.data.l[0]) == deleteWindow_) PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void X11Driver::present(HWND window, int32_t x, int32_t y, int32_t width, int32_t height) {
    const ::Window target = XWindowOf(window);
    cairo_surface_t* surface = detail::WindowSurface(window);
    if (!target || !surface) return;
    const int32_t surfaceWidth = cairo_image_surface_get_width(surface);
    const int32_t surfaceHeight = cairo_image_surface_get_height(surface);
    // Only the part inside the borders and caption is the X window's.
    const RECT d = decorationOf(window);
    const int32_t shownRight = std::max<int32_t>(d.left, surfaceWidth - d.right);
    const int32_t shownBottom = std::max<int32_t>(d.top, surfaceHeight - d.bottom);
    const int32_t left = std::clamp<int32_t>(x, d.left, shownRight);
    const int32_t top = std::clamp<int32_t>(y, d.top, shownBottom);
    const int32_t right = std::clamp<int32_t>(x + width, left, shownRight);
    const int32_t bottom = std::clamp<int32_t>(y + height, top, shownBottom);
    if (right == left || bottom == top) return;
    cairo_surface_flush(surface);
    const POINT to{left - d.left, top - d.top};
    if (presentShared(surface, target, left, top, right - left, bottom - top, to)) return;
    XImage* image = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(surface)),
                                 unsigned(surfaceWidth), unsigned(surfaceHeight), 32,
                                 cairo_image_surface_get_stride(surface));
    if (!image) return;
    // The words are in the machine's order; Xlib turns them if the server wants the other.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XPutImage(display_, target, gc_, image, left, top, to.x, to.y, unsigned(right - left),
              unsigned(bottom - top));
    image->data = nullptr;
    XDestroyImage(image);
}

bool X11Driver::presentShared(cairo_surface_t* surface, ::Window target, int32_t left, int32_t top,
                              int32_t width, int32_t height, POINT to) {
    const size_t rowBytes = size_t(width) * 4;
    if (!shared_.usable || !shareMemory(rowBytes * size_t(height))) return false;
    awaitShared();
    const unsigned char* from = cairo_image_surface_get_data(surface);
    const size_t stride = size_t(cairo_image_surface_get_stride(surface));
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(shared_.segment.shmaddr + size_t(row) * rowBytes,
                    from + size_t(top + row) * stride + size_t(left) * 4, rowBytes);
    }
    XImage* image =
        XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, shared_.segment.shmaddr,
                        &shared_.segment, unsigned(width), unsigned(height));
    if (!image) return false;
    XShmPutImage(display_, target, gc_, image, 0, 0, to.x, to.y, unsigned(width), unsigned(height),
                 True);
    shared_.pending = true;
    image->data = nullptr;
    XDestroyImage(image);
    return true;
}

bool X11Driver::shareMemory(size_t bytes) {
    if (bytes <= shared_.bytes) return true;
    dropSharedMemory();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return shared_.usable = false;
    auto* address = static_cast<char*>(shmat(id, nullptr, 0));
    if (address == reinterpret_cast<char*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return shared_.usable = false;
    }
    shared_.segment = {};
    shared_.segment.shmid = id;
    shared_.segment.shmaddr = address;
    shared_.segment.readOnly = False;
    shmFailed = false;
    XShmAttach(display_, &shared_.segment);
    XSync(display_, False);
    // Marked for removal at once: it goes when both sides have let go, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (shmFailed) {
        shmdt(address);
        shared_.segment = {};
        return shared_.usable = false;
    }
    shared_.bytes = bytes;
    return true;
}

void X11Driver::dropSharedMemory() {
    if (!shared_.bytes) return;
    awaitShared();
    XShmDetach(display_, &shared_.segment);
    XSync(display_, False);
    shmdt(shared_.segment.shmaddr);
    shared_.segment = {};
    shared_.bytes = 0;
}

void X11Driver::awaitShared() {
    if (!shared_.pending) return;
    XEvent event;
    XIfEvent(
        display_, &event,
        [](::Display*, XEvent* e, XPointer type) {
            return e->type == *reinterpret_cast<int*>(type) ? True : False;
        },
        reinterpret_cast<XPointer>(&shared_.completion));
    shared_.pending = false;
}

// Caps Lock and Num Lock as the server has them (they may have been switched while another
// program had the keyboard).
void X11Driver::syncLocks() {
    ::Window rootBack = 0;
    ::Window child = 0;
    int rx = 0;
    int ry = 0;
    int wx = 0;
    int wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, root_, &rootBack, &child, &rx, &ry, &wx, &wy, &mask)) return;
    const auto align = [](uint32_t vk, bool on) {
        if (bool(GetKeyState(vk) & 1) == on) return;
        KeyDown(vk);
        KeyUp(vk);
    };
    align(VK_CAPITAL, mask & LockMask);
    align(VK_NUMLOCK, numLockMask_ && (mask & numLockMask_));
}

X11Driver* CurrentX11Driver() { return dynamic_cast<X11Driver*>(&CurrentDriver()); }

std::unique_ptr<Driver> OpenX11Driver(std::string& error) { return X11Driver::Open(error); }

}  // namespace gui
