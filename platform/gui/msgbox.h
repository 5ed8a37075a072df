// Message boxes, beeps and cursors of the window system.
//
// A message box is a dialog of the layer (dialog.h) over its owner: the icon of its MB_ICON
// kind, the text wrapped to lines of a readable width (a caption of null reads "Error"), and
// the buttons of its set with the MB_DEFBUTTON one as the default and the focus. Tab moves
// between the buttons, Return takes the focused one, Escape and the close box answer Cancel
// (OK for a box with OK alone; a box without either ignores them).
//
// Without a display, or on any thread but the GUI thread, it never blocks: unless dialogs run
// for real (dialog.h) it answers at once, with the oldest answer a test queued, else with its
// default button. Either way it writes its caption, text and answer to the debugger output.
#pragma once
#include <cstdint>

namespace gui {

// Button sets and default buttons of a message box, as the original platform numbers them.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_TYPEMASK = 0xF;
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONMASK = 0xF0;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFMASK = 0xF00;

// Answers of a message box.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDABORT = 3;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDIGNORE = 5;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// Shows a message box over the window (0: none) and answers the button that ended it.
int32_t MessageBox(uintptr_t window, const char* text, const char* caption, uint32_t type);
// A box that nothing can show any more (the program's windows are gone): answered at once as
// where nobody can answer, and written to the debugger output and to standard error.
int32_t UnshownMessageBox(const char* text, const char* caption, uint32_t type);
// The button a box of that type takes when nobody answers.
int32_t DefaultAnswer(uint32_t type);
// Queues the answer of a coming message box (tests stand in for the user this way).
void QueueMessageBoxAnswer(int32_t answer);
// Drops the queued answers.
void ClearMessageBoxAnswers();
// A program that runs without a user (the main program's headless modes) writes every message
// box to standard error as well, as "caption: text", so that whoever started it reads why it
// stopped.
void EchoMessageBoxes(bool on);

// Plays the system sound of a message-box icon type (MB_OK, MB_ICONHAND, ...). Without a sound
// device it is written to the debugger output only.
void MessageBeep(uint32_t type);

// Standard cursors, numbered as the original platform numbers them.
constexpr uint32_t IDC_ARROW = 32512;
constexpr uint32_t IDC_IBEAM = 32513;
constexpr uint32_t IDC_WAIT = 32514;
constexpr uint32_t IDC_NO = 32648;

// A cursor handle is the number of its standard cursor; 0 is none.
uintptr_t LoadCursor(uint32_t id);
// Shows the cursor and answers the one shown before.
uintptr_t SetCursor(uintptr_t cursor);
uintptr_t GetCursor();

}  // namespace gui
