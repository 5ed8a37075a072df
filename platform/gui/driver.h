// Display drivers: what shows the windows and brings the user's input.
//
// The window code is the same whatever the driver: it tells the driver what changed on the
// screen and takes input from the queue that the driver fills through the Input calls. The
// headless driver shows nothing and brings no input of its own (tests stand in for the user,
// testdriver.h); it is chosen when no DISPLAY is set, when TOLVANE_HEADLESS is "1", or when the
// display cannot be opened (with a message on stderr). Its screen is 1024 x 768 unless
// TOLVANE_SCREEN gives another size ("WIDTHxHEIGHT") or SetScreenSize changes it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/types.h"

namespace gui {

class Driver {
public:
    virtual ~Driver() = default;
    virtual const char* Name() const = 0;
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;

    // A top-level window came or went, was placed (outer rectangle on the screen), shown or
    // hidden, or retitled. Child windows live inside their top-level window's surface.
    virtual void WindowCreated(HWND) {}
    virtual void WindowDestroyed(HWND) {}
    virtual void WindowPlaced(HWND, const RECT&) {}
    virtual void WindowShown(HWND, bool) {}
    virtual void WindowTitled(HWND, const char*) {}
    // The program brought the top-level window above the others (BringWindowToTop).
    virtual void WindowRaised(HWND) {}
    // The top-level window's picture changed (a paint ended) inside the rectangle, in the
    // coordinates of the window's surface (its outer rectangle's top left is 0, 0).
    virtual void WindowPainted(HWND, const RECT&) {}
    // The mouse cursor to show changed (an IDC_ id, or 0 for none).
    virtual void CursorChanged(uintptr_t) {}
    // While a menu is tracked for the top-level window (0: no more), every press comes to the
    // program, even one outside its windows, so that such a press can end the menu.
    virtual void PointerHeld(HWND) {}
    // Moves what the display has brought into the input queue; called whenever the GUI thread
    // looks at its queue. Never waits.
    virtual void Poll() {}
    // What the GUI thread's sleep watches (message.h: WaitMessage), asked just before it
    // sleeps: the descriptor that turns readable when the display brings something (-1: none),
    // and whether the display has brought something already that Poll has not taken (then the
    // thread does not sleep). The second sends what the program asked of the display on its way.
    virtual int InputHandle() const { return -1; }
    virtual bool InputPending() { return false; }
    // The program put text on its clipboard: other programs may paste it from now on.
    virtual void ClipboardSet(const std::string&) {}
    // The text another program holds on the clipboard, in text; false when the program's own
    // clipboard is the one that counts (no display, or the program itself holds it).
    virtual bool ClipboardGet(std::string&) { return false; }
    // Whether another program holds text on the clipboard, in offered, asked without the text
    // travelling (it may be large); false as for ClipboardGet.
    virtual bool ClipboardOffersText(bool&) { return false; }

    // A drag of the program's own (dragdrop.h) is at the screen point: over one of the
    // program's own windows (its targets take it), over a window of another program that takes
    // drops (the driver speaks to it), or over nothing that does.
    enum class DragPlace : uint8_t { Own, Foreign, Nothing };
    virtual DragPlace DragPlaceAt(POINT) { return DragPlace::Own; }
    // The drag, carrying the text, is over the other program's window at the point: answers
    // the effect that window allows (none until it has said).
    virtual uint32_t ForeignDragOver(const std::string&, POINT) { return 0; }
    virtual void ForeignDragLeave() {}
    // Drops the text on the window of the last ForeignDragOver; answers the effect.
    virtual uint32_t ForeignDrop() { return 0; }
    // Whether input can come from outside while a loop of the layer waits (a display); without
    // it such a loop ends once the queued input runs out, so nothing waits for good.
    virtual bool BringsInput() const { return false; }
};

// The X11 driver on the display named by DISPLAY (x11driver.h); null, with the reason in
// error, when the display cannot be opened.
std::unique_ptr<Driver> OpenX11Driver(std::string& error);

// The headless driver, with a screen of its own size.
class HeadlessDriver : public Driver {
public:
    HeadlessDriver(int32_t width, int32_t height);
    const char* Name() const override { return "headless"; }
    int32_t ScreenWidth() const override { return width_; }
    int32_t ScreenHeight() const override { return height_; }
    void SetScreenSize(int32_t width, int32_t height);

private:
    int32_t width_;
    int32_t height_;
};

// The driver in use: made on first use from the surroundings (see above).
Driver& CurrentDriver();
// Puts a driver in place of the current one (tests, and the start-up code that picks one).
void UseDriver(std::unique_ptr<Driver> driver);
// Resizes the headless screen; false when another driver is in use or a size is below 1.
bool SetScreenSize(int32_t width, int32_t height);

// Input, as a driver reports it, in screen coordinates; the cursor and key state change at
// once, the messages are made when the GUI thread takes the input from its queue. Any thread.
enum class Button : uint8_t { Left, Right, Middle };
void InputMouseMove(int32_t x, int32_t y);
void InputButton(Button button, bool down);
// Signed distance in WHEEL_DELTA units per notch (120 a notch away from the user).
void InputWheel(int32_t delta);
void InputKey(uint32_t vk, bool down);
// A character typed without a key of its own (a code point).
void InputChar(uint32_t codePoint);
// Drops input not yet taken (tests start from a clean queue this way).
void ClearInput();

}  // namespace gui
