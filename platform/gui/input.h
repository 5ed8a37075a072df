// Keyboard and mouse state of the window system, and which thread is the GUI thread.
//
// The state changes as the GUI thread takes input from its queue (driver.h), so a handler reads
// the state of the message it handles, not that of input still queued; the program (or a test)
// may also set it directly. Every call is safe from any thread.
#pragma once
#include <cstdint>

namespace gui {

// Virtual-key codes, numbered as the original platform numbers them (logs and scripts see
// them in key events).
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_CLEAR = 0x0C;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_HELP = 0x2F;
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_NUMPAD9 = 0x69;
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F24 = 0x87;
constexpr uint32_t VK_NUMLOCK = 0x90;
constexpr uint32_t VK_OEM_1 = 0xBA;
constexpr uint32_t VK_OEM_PLUS = 0xBB;
constexpr uint32_t VK_OEM_COMMA = 0xBC;
constexpr uint32_t VK_OEM_MINUS = 0xBD;
constexpr uint32_t VK_OEM_PERIOD = 0xBE;
constexpr uint32_t VK_OEM_2 = 0xBF;
constexpr uint32_t VK_OEM_3 = 0xC0;
constexpr uint32_t VK_OEM_4 = 0xDB;
constexpr uint32_t VK_OEM_5 = 0xDC;
constexpr uint32_t VK_OEM_6 = 0xDD;
constexpr uint32_t VK_OEM_7 = 0xDE;

// The state of a virtual key: bit 0x8000 while it is down, bit 0x0001 while it is toggled on
// (every press flips it, as Caps Lock and Num Lock show). Codes of 256 and above read 0.
int16_t GetKeyState(uint32_t vk);
// A key goes down or up, as the display driver (or a test) reports it.
void KeyDown(uint32_t vk);
void KeyUp(uint32_t vk);
// Forgets every key: all up, none toggled.
void ResetKeys();

// The mouse position in screen coordinates.
void GetCursorPos(int32_t& x, int32_t& y);
void SetCursorPos(int32_t x, int32_t y);

// The GUI thread is the thread that runs the event loop; the window system marks it once at
// start-up. Before that no thread is the GUI thread.
void MarkGuiThread();
bool IsGuiThread();
// Whether some thread has been marked.
bool HasGuiThread();

}  // namespace gui
