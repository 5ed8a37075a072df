// The GUI thread's message queue: posted and sent messages, input, quit and paint, the
// default window procedure, registered message numbers and global atoms.
//
// One queue serves the GUI thread. PostMessage and SendMessage may be called from any thread;
// everything else from the GUI thread. A message sent from another thread runs on the GUI
// thread the next time it looks at its queue (PeekMessage); the sender waits at most the send
// time-out, so a GUI thread that does not pump never blocks it for good.
//
// PeekMessage takes, in this order: sent messages (run at once, never answered), posted
// messages, input (routed to its window at that moment), the quit message, then a WM_PAINT for
// the first shown window with an invalid part; the layer's own timers run first, and frames to
// be drawn again get WM_NCPAINT on the way to the WM_PAINT, each before its window's. Messages of
// windows destroyed meanwhile are dropped.
#pragma once
#include <cstdint>

#include "platform/gui/messages.h"
#include "platform/gui/types.h"

namespace gui {

struct MSG {
    HWND hwnd;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    // The tick (os::TickCount) and the cursor position when the message was made.
    uint32_t time;
    POINT pt;
};

// Queues a message for the window (0: for the GUI thread itself). Any thread. False for a
// window that does not exist.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Asks the queue to end: WM_QUIT with the code is taken once nothing else is posted.
void PostQuitMessage(int32_t exitCode);

// Calls the window procedure and answers its result. From another thread the call is made on
// the GUI thread (while no thread is marked as the GUI thread, on the calling one); the sender
// waits for it at most the send time-out, then answers 0, sets ERROR_TIMEOUT and writes the fact
// to the debugger output, and the message is never run.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);
// The same with its own bound; answers false (ERROR_TIMEOUT or ERROR_INVALID_WINDOW_HANDLE)
// when no answer came.
bool SendMessageTimeout(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam,
                        uint32_t timeoutMs, LRESULT* result);
// The bound of SendMessage from other threads; 5000 ms unless set.
void SetSendTimeout(uint32_t milliseconds);
// Whether the calling thread is inside a message sent from another thread.
bool InSendMessage();

// Looks for a message of the window (0: any) with a number in min..max (both 0: any); with
// PM_REMOVE it is taken. False when none waits. Paint stays until the window is validated.
bool PeekMessage(MSG* msg, HWND window, uint32_t min, uint32_t max, uint32_t remove);

// No time-out.
constexpr uint32_t INFINITE = 0xFFFFFFFF;
// The GUI thread's sleep once its loop has found nothing to do: it ends when something may be
// waiting (a message posted or sent from any thread, input, the quit message, the display's
// connection readable, WakeGuiThread), when the layer's next timer is due, or after the
// time-out in milliseconds; false for the time-out alone. Whatever the GUI thread queued itself
// since its last wait ends the wait at once, since the loop may have looked at that queue
// before. A wake-up may find nothing: the caller looks at its queues again either way.
bool WaitMessage(uint32_t timeoutMs);
// Ends the GUI thread's WaitMessage, or the next one when it is not waiting; any thread. The
// layer's own queues call it; a queue of the program's own that the loop reads calls it after
// each addition.
void WakeGuiThread();
// Makes WM_CHAR (WM_SYSCHAR with Alt) from a key-down message of a key that types a character;
// the character is queued ahead of anything posted later. Answers whether it did.
bool TranslateMessage(const MSG* msg);
// Hands the message to its window's procedure; answers the procedure's result (0 for a thread
// message or a window that is gone).
LRESULT DispatchMessage(const MSG* msg);
// The time and the cursor position (x low, y high, signed halves) of the last message taken.
uint32_t GetMessageTime();
uint32_t GetMessagePos();

// What the window system does with a message that a procedure leaves: the frame (hit codes,
// drawing it on WM_NCPAINT, caption drag, border sizing, the scroll bars tracked, the close,
// minimize and maximize boxes turned into WM_SYSCOMMAND when released over them), system commands
// (SC_CLOSE sends WM_CLOSE, which destroys the window), paint (validates), text, activation (focus
// to the window).
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Invalid parts: a window keeps one bounding rectangle of its invalid parts, so invalidations
// before the next paint make one WM_PAINT. rect in client coordinates; null: the whole client.
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
bool ValidateRect(HWND window, const RECT* rect);
// The invalid rectangle; false when nothing is invalid.
bool GetUpdateRect(HWND window, RECT* rect, bool erase);
// Sends WM_PAINT at once when the window has an invalid part.
bool UpdateWindow(HWND window);

struct PAINTSTRUCT {
    HDC hdc;
    // Whether the caller is to erase the background (WM_ERASEBKGND answered 0).
    bool fErase;
    RECT rcPaint;
};
// Takes the invalid part (sends WM_ERASEBKGND, with the context, first when it asked for
// erasing) and answers a drawing context (dc.h) over the window's part of its top-level
// window's picture, clipped to the window's visible client area and the part taken. EndPaint
// frees the context and tells the display driver that the picture changed.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
bool EndPaint(HWND window, const PAINTSTRUCT* paint);

// A message number for the name, the same for every caller and every spelling that differs
// only in case (0xC000-0xFFFF); 0 for an empty name or a full table. Any thread.
uint32_t RegisterWindowMessage(const char* name);

// Global atoms: a counted table of names, numbered 0xC000-0xFFFF. Any thread.
uint16_t GlobalAddAtom(const char* name);
uint16_t GlobalFindAtom(const char* name);
// Copies the name (at most size - 1 bytes and a zero); answers the bytes copied, 0 for an
// unknown atom.
uint32_t GlobalGetAtomName(uint16_t atom, char* buffer, int32_t size);
// Drops one count; answers 0 when done, the atom when it is unknown.
uint16_t GlobalDeleteAtom(uint16_t atom);

}  // namespace gui
