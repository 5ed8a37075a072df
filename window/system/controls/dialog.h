// CDialog: the modal dialog window. Its attribute bits choose one of five standard button sets;
// Run opens it, runs the application's event loop again until a button, Return or Escape ends
// it, closes it and answers the code of what ended it (WDE_OK to WDE_IGNORE). Tab moves the
// activation between its tabbable children.
//
// CMessageBox: a dialog over the application that shows one text, an icon chosen by its
// attribute bits and the button set of its attributes. Built on a thread other than the GUI
// thread, it has no parent: the application's child list is the GUI thread's alone.
//
// A dialog ends through its own flag, never through the application's quit event: a quit that
// arrives while it runs ends it too (unless CanClose refuses), answering as Escape (Cancel)
// would, and is posted again for the outer loop once the dialog has ended, so the application
// goes on to its end, which asks again. While the application's end runs (CloseAll), a quit
// ends none of the questions it asks and is dropped: the end waits for the answers.
//
// A dialog never blocks where no user can answer it: on any thread but the GUI thread, and
// without a display unless a test makes dialogs run for real (platform/gui/dialog.h), Run
// answers at once with the oldest answer a test queued for message boxes (platform/gui/msgbox.h)
// else with what Return would answer, and logs it. Running for real without a user, the dialog
// ends as Escape would once its input runs dry. Once the application's window class is gone
// (its end unregistered it) no dialog can be made: Run answers in the same way, with a display
// too, and writes what the dialog said to standard error.
#pragma once
#include <cstdint>
#include <string>

#include "base/core/ptr.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

// The button sets; the first bit set, in this order, counts.
constexpr uint32_t WDW_OKBUTTON = 0x00400000;
constexpr uint32_t WDW_OKCANCEL = 0x00800000;
constexpr uint32_t WDW_YESNO = 0x01000000;
constexpr uint32_t WDW_YESNOCANCEL = 0x02000000;
constexpr uint32_t WDW_ABORTRETRYIGNORE = 0x04000000;
// The icon of a message box; the first bit set, in this order, counts.
constexpr uint32_t WDW_WARNING = 0x08000000;
constexpr uint32_t WDW_INFORMATION = 0x10000000;
constexpr uint32_t WDW_QUESTION = 0x20000000;
constexpr uint32_t WDW_ERROR = 0x40000000;

class CDialog : public CWindow {
    TL_TYPE(Dialog, CWindow)
public:
    // A modal pop-up with a caption (WDW_DIALOG, WDW_MODAL added) in the system's dialog font
    // and the button face colour; its buttons line up in a row unless WDW_SAMELEFT stacks
    // them. A place of zero width or height becomes 400 by 100. The window text is "CDialog"
    // until the caller sets the title.
    CDialog(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text);

    // Runs the dialog modally; the code that ended it (Escape's when a quit ended it).
    int32_t Run() override;
    // Makes the buttons, opens the window and activates the first tabbable child; true.
    bool Open() override;
    // A dialog closed while it runs (its parent window closed under it) ends as Escape would.
    bool Close() override;
    // Button codes, Return and Escape end the dialog (unless it is busy); the rest goes on
    // as in any window.
    bool OnEvent(CEvent* event) override;
    // A dialog takes every key and click that reaches it.
    bool onKeyDown(CEvent* event) override;
    bool onLMBDown(CEvent* event) override;
    bool onLMBUp(CEvent* event) override;
    // Activates the next tabbable child after the active one, wrapping around.
    bool onTab(CEvent* event) override;

    // Empty handles when there is none. FindActiveWindow leaves the child list's cursor on the
    // window it answers, and FindNextTabWindow goes on from the cursor.
    virtual TPtr<CWindow> FindFirstTabWindow();
    virtual TPtr<CWindow> FindActiveWindow();
    virtual TPtr<CWindow> FindNextTabWindow();

    uint32_t GetResult() const { return result_; }
    // The result widened with its sign; Run starts again from 0.
    void SetResult(int16_t result) { result_ = uint32_t(int32_t(result)); }
    // While busy, the codes that would end the dialog are taken and change nothing.
    void SetBusy(bool busy) { busy_ = busy; }
    bool IsBusy() const { return busy_; }

protected:
    // The text a dialog answered without a user is logged with.
    virtual const char* answerText() const { return ""; }

private:
    // The first button-set bit of the attributes; 0 when none is set.
    uint32_t buttonSet() const;
    uint32_t returnCode() const;
    uint32_t escapeCode() const;
    void end(uint32_t code);
    void makeButtons();
    // The answer when nobody can answer: a queued one, else Return's; a dialog that cannot be
    // shown (no window class) is written to standard error.
    uint32_t answered(bool windowsLeft);
    // The nested loop; true when a quit came in meanwhile.
    bool runLoop();

    uint32_t result_ = 0;
    bool busy_ = false;
    // Set when a button, Return or Escape ends the dialog; the loop asks CanClose.
    bool ending_ = false;
    // While the loop runs.
    bool running_ = false;
};

class CMessageBox : public CDialog {
    TL_TYPE(MessageBox, CDialog)
public:
    // Information icon and an Ok button, centred.
    CMessageBox(const char* title, const char* text);
    CMessageBox(const char* title, const char* text, uint32_t attributes);

    const std::string& GetMessageText() const { return text_; }

    // Lays the text out at 64,16 (the box at least 64 wider than it, and taller by the text's
    // height when that passes 64), then opens as a dialog in the middle of the application's
    // active window, within the screen; without one where its attributes place it.
    bool Open() override;
    // The icon at 13,13 unless a script painted.
    bool paint(TPtr<CCanvas> canvas) override;

protected:
    const char* answerText() const override { return text_.c_str(); }

private:
    void placeOverActive();

    std::string text_;
};
