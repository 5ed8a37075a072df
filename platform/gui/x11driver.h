// The X11 display driver: one X window per top-level window, its surface shown with XPutImage,
// X input made into the input queue's calls. A window manager draws the caption and borders of
// a managed window: its X window holds only what lies inside them (menu bar, scroll bars,
// client area) and sits where that part of the window lies on the screen.
//
// Only the X11 driver's own files include this header: Xlib's macros (None, Bool, True, Status,
// Success) clash with every other name in the program, which sees the driver through driver.h.
// Every call comes from the GUI thread. A lost connection ends the program with a message and
// exit code 1.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <cairo.h>

#include "platform/gui/driver.h"
#include "platform/gui/x11clipboard.h"
#include "platform/gui/x11dnd.h"

namespace gui {

class X11Driver : public Driver {
public:
    // Opens the display named by DISPLAY; null, with the reason in error, when it cannot.
    static std::unique_ptr<X11Driver> Open(std::string& error);
    ~X11Driver() override;
    X11Driver(const X11Driver&) = delete;
    X11Driver& operator=(const X11Driver&) = delete;

    const char* Name() const override { return "x11"; }
    int32_t ScreenWidth() const override;
    int32_t ScreenHeight() const override;
    void WindowCreated(HWND window) override;
    void WindowDestroyed(HWND window) override;
    void WindowPlaced(HWND window, const RECT& rect) override;
    void WindowShown(HWND window, bool shown) override;
    void WindowTitled(HWND window, const char* title) override;
    void WindowRaised(HWND window) override;
    void WindowPainted(HWND window, const RECT& painted) override;
    void CursorChanged(uintptr_t cursor) override;
    void PointerHeld(HWND window) override;
    void Poll() override;
    int InputHandle() const override;
    bool InputPending() override;
    void ClipboardSet(const std::string& text) override;
    bool ClipboardGet(std::string& text) override;
    bool ClipboardOffersText(bool& offered) override;
    DragPlace DragPlaceAt(POINT point) override;
    uint32_t ForeignDragOver(const std::string& text, POINT point) override;
    void ForeignDragLeave() override;
    uint32_t ForeignDrop() override;
    bool BringsInput() const override { return true; }

    // Other X11 modules (clipboard, drag and drop) see every event first: a hook that answers
    // true has taken the event, and the driver does not look at it.
    void AddEventHook(std::function<bool(XEvent&)> hook);
    ::Display* XDisplay() const { return display_; }
    // The X window of a top-level window (0 for any other), and the other way round.
    ::Window XWindowOf(HWND window) const;
    HWND WindowOfX(::Window window) const;

private:
    struct Shown {
        ::Window window = 0;
        // Configure events up to this request's serial echo our own moves.
        unsigned long placedSerial = 0;
    };

    X11Driver(::Display* display, ::Visual* visual, int32_t depth);
    void handle(XEvent& event);
    void key(XKeyEvent& event, bool down);
    void button(const XButtonEvent& event, bool down);
    void configured(const XConfigureEvent& event);
    void focused(const XFocusChangeEvent& event);
    // Whether the program itself holds CLIPBOARD: its own clipboard then counts.
    bool holdsClipboard();
    void message(const XClientMessageEvent& event);
    // Copies the part (surface coordinates) of the window's surface to its X window, which
    // holds the surface less the borders and caption a window manager draws.
    void present(HWND window, int32_t x, int32_t y, int32_t width, int32_t height);
    // The part through shared memory, to the point of the X window; false when the server
    // cannot take it that way.
    bool presentShared(cairo_surface_t* surface, ::Window target, int32_t left, int32_t top,
                       int32_t width, int32_t height, POINT to);
    bool shareMemory(size_t bytes);
    void dropSharedMemory();
    // Waits until the server has read the shared memory of the last picture.
    void awaitShared();
    void syncLocks();

    ::Display* display_;
    ::Visual* visual_;
    int32_t depth_;
    ::Window root_;
    GC gc_;
    Atom protocols_;
    Atom deleteWindow_;
    Atom netWmName_;
    Atom utf8String_;
    unsigned int numLockMask_ = 0;
    // The window whose place the window manager is giving to the window layer right now.
    HWND configuring_ = 0;
    // The cursor font's arrow, wait, I-beam and no cursors.
    ::Cursor cursors_[4] = {};
    ::Cursor shownCursor_ = 0;
    std::unordered_map<HWND, Shown> windows_;
    std::unordered_map<::Window, HWND> owners_;
    std::vector<std::function<bool(XEvent&)>> hooks_;
    // CLIPBOARD and PRIMARY are held by a window of the driver's own that is never shown.
    ::Window selectionOwner_;
    std::unique_ptr<XClipboard> clipboard_;
    std::unique_ptr<XDnd> dnd_;
    // A local server reads pictures from shared memory: no copy through the socket. The
    // segment grows to the largest part shown; one picture is in it at a time.
    struct Shared {
        bool usable = false;
        int completion = 0;
        XShmSegmentInfo segment{};
        size_t bytes = 0;
        bool pending = false;
    } shared_;
};

// The driver in use when it is the X11 driver, else null.
X11Driver* CurrentX11Driver();

namespace x11 {

// The virtual key of a keysym (0 for none): letters and digits their own key, F1-F24, the keypad
// (digits only as the keysym says, that is with Num Lock on), navigation, modifiers, and the US
// keyboard's punctuation keys.
uint32_t KeyOfSym(KeySym sym);
// The character a keysym types (0 for none): Latin-1 keysyms, Unicode keysyms and the euro sign.
uint32_t CharOfSym(KeySym sym);
// Whether the keysym belongs to the keypad (its meaning follows Num Lock).
bool IsKeypadSym(KeySym sym);

}  // namespace x11

}  // namespace gui
