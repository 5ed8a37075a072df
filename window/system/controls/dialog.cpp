#include "window/system/controls/dialog.h"

#include <algorithm>

#include "platform/gui/dialog.h"
#include "platform/gui/icons.h"
#include "platform/gui/input.h"
#include "platform/gui/message.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "window/system/controls/control.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/canvas.h"
#include "window/system/windows/app.h"
#include "window/system/windows/simple.h"

namespace {

constexpr uint32_t dialogAttributes = WDW_DIALOG | WDW_MODAL;
constexpr uint32_t buttonSets[] = {WDW_OKBUTTON, WDW_OKCANCEL, WDW_YESNO, WDW_YESNOCANCEL,
                                   WDW_ABORTRETRYIGNORE};
constexpr int32_t defaultWide = 400;
constexpr int32_t defaultHigh = 100;
// The button face and the information-tip colours.
constexpr uint32_t dialogFace = 0x8000000F;
constexpr uint32_t messageBack = 0x80000018;
constexpr uint32_t messageText = 0x80000017;
constexpr uint32_t messageBoxAttributes = WDW_ATCENTER | WDW_OKBUTTON | WDW_INFORMATION;
// Where a message box's text starts, and how tall it may be before the box grows.
constexpr int32_t messageLeft = 64;
constexpr int32_t messageTop = 16;
constexpr int32_t messageTallest = 64;
constexpr int32_t iconPlace = 13;

// The message box type the layer answers for a button set, so that a queued answer and the
// default follow the same buttons.
uint32_t messageBoxType(uint32_t set) {
    switch (set) {
        case WDW_OKCANCEL: return gui::MB_OKCANCEL;
        case WDW_YESNO: return gui::MB_YESNO;
        case WDW_YESNOCANCEL: return gui::MB_YESNOCANCEL;
        case WDW_ABORTRETRYIGNORE: return gui::MB_ABORTRETRYIGNORE;
        default: return gui::MB_OK;
    }
}

uint32_t codeOfAnswer(int32_t answer) {
    switch (answer) {
        case gui::IDCANCEL: return WDE_CANCEL;
        case gui::IDYES: return WDE_YES;
        case gui::IDNO: return WDE_NO;
        case gui::IDABORT: return WDE_ABORT;
        case gui::IDRETRY: return WDE_RETRY;
        case gui::IDIGNORE: return WDE_IGNORE;
        default: return WDE_OK;
    }
}

uintptr_t iconOf(uint32_t attributes) {
    uint32_t id = gui::IDI_APPLICATION;
    if (attributes & WDW_WARNING) {
        id = gui::IDI_EXCLAMATION;
    } else if (attributes & WDW_INFORMATION) {
        id = gui::IDI_ASTERISK;
    } else if (attributes & WDW_QUESTION) {
        id = gui::IDI_QUESTION;
    } else if (attributes & WDW_ERROR) {
        id = gui::IDI_HAND;
    }
    return gui::LoadIcon(0, id);
}

// Whether nothing waits for the loop: no event queued, no due timer, no window message.
bool inputDry() {
    CApplication* app = CApplication::App();
    if (TPtr<CTimers> timers = app ? app->Timers() : TPtr<CTimers>()) timers->PostTicks();
    gui::MSG msg;
    return !CEvent::Pending() && !gui::PeekMessage(&msg, 0, 0, 0, gui::PM_NOREMOVE);
}

// The application, for a box built on its thread. A box built on another thread (a session's)
// answers without a user and never shows: it stays out of the application's child list, which
// that thread walks and changes without a lock.
CReceiver* boxParent() {
    return gui::IsGuiThread() || !gui::HasGuiThread() ? CApplication::App() : nullptr;
}

// The program's end asks this question: a quit then waits for the answer.
bool programEnding() {
    CApplication* app = CApplication::App();
    return app && app->Ending();
}

CWindow* asDialogChild(CItem* item) {
    return tlAs<CWindow>(item);
}

}  // namespace

CDialog::CDialog(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* text)
    : CWindow(parent, place, attributes | dialogAttributes, text) {
    SetTypeCode(kType);
    SetText("CDialog");
    if (CSystem* system = CSystem::GetInstance()) {
        if (TPtr<CAtom> font = system->DialogFont()) {
            SetFont(TPtr<CFont>(static_cast<CFont*>(font.Ptr())), true);
        }
    }
    if (!(GetAttributes() & (WDW_SAMELEFT | WDW_SAMETOP))) {
        SetAttributes(GetAttributes() | WDW_SAMETOP);
    }
    TPtr<CRect> own = GetRect();
    if (own->Wide() == 0 || own->High() == 0) {
        GetPlaceRect()->SetSize(defaultWide, defaultHigh);
        calcRects();
    }
    SetBackground(new CColor(dialogFace), false);
}

uint32_t CDialog::buttonSet() const {
    for (uint32_t set : buttonSets) {
        if (GetAttributes() & set) return set;
    }
    return 0;
}

uint32_t CDialog::returnCode() const {
    switch (buttonSet()) {
        case WDW_YESNO:
        case WDW_YESNOCANCEL: return WDE_YES;
        case WDW_ABORTRETRYIGNORE: return WDE_ABORT;
        default: return WDE_OK;
    }
}

// Also for the Yes/No set, which has no Cancel button.
uint32_t CDialog::escapeCode() const {
    return buttonSet() == WDW_ABORTRETRYIGNORE ? WDE_IGNORE : WDE_CANCEL;
}

void CDialog::end(uint32_t code) {
    if (busy_) return;
    result_ = code;
    ending_ = true;
}

int32_t CDialog::Run() {
    if (!gui::DialogsRunForReal()) return int32_t(answered(true));
    CApplication* app = CApplication::App();
    // Once the application's windows are gone no dialog can be made: it answers as where
    // nobody can, and what it said goes to standard error.
    if (!app || !app->HasWindowClass()) return int32_t(answered(false));
    const int16_t cursor = System::GetAppCursor();
    System::SetAppCursor(System::cursorArrow);
    result_ = 0;
    // A link: the window that had the focus may go while the dialog runs (a child of the
    // dialog's own, which its Close lets go).
    const TOpenLink<CReceiver> keyFocus = app->SetKeyFocus(this);
    const bool idle = app->SetIdle(false);
    Open();
    const bool quit = runLoop();
    Close();
    app->SetKeyFocus(keyFocus);
    app->SetIdle(idle);
    System::SetAppCursor(cursor);
    if (quit) CEvent::Quit();
    return int32_t(result_);
}

bool CDialog::runLoop() {
    // Without a user to wait for, the dialog ends as Escape would once nothing is left to do.
    const bool userAnswers = gui::DialogsWaitForUser();
    TPtr<CEvent> event(new CEvent);
    bool quit = false;
    ending_ = false;
    running_ = true;
    for (;;) {
        if (ending_) {
            ending_ = false;
            // A dialog closed already has nothing left to refuse.
            if (!IsOpen() || CanClose()) break;
        } else if (!userAnswers && inputDry()) {
            result_ = escapeCode();
            break;
        } else if (event->GetEvent()) {
            event->OnEvent();
        } else if (!programEnding()) {
            // The program's quit answers as Cancel does: whoever asked keeps what it asked
            // about, and the program's end asks again.
            quit = true;
            result_ = escapeCode();
            if (CanClose()) break;
        }
    }
    running_ = false;
    return quit;
}

bool CDialog::Close() {
    if (running_ && IsOpen()) {
        result_ = escapeCode();
        ending_ = true;
    }
    return CWindow::Close();
}

uint32_t CDialog::answered(bool windowsLeft) {
    const uint32_t type = messageBoxType(buttonSet());
    const int32_t answer = windowsLeft ? gui::MessageBox(0, answerText(), GetTextPtr(), type)
                                       : gui::UnshownMessageBox(answerText(), GetTextPtr(), type);
    result_ = codeOfAnswer(answer);
    return result_;
}

bool CDialog::Open() {
    makeButtons();
    if (CWindow::Open()) {
        if (TPtr<CWindow> first = FindFirstTabWindow()) {
            CEvent::Send(first.Ptr(), this, WDE_ACTIVATE, nullptr, 0);
        }
    }
    return true;
}

void CDialog::makeButtons() {
    // Every button sizes itself to its caption and sits 8 pixels in from the right and bottom
    // edges, or beside (above) the one before.
    TPtr<CRect> place = new CRect(-8, -8, 0, 0);
    const uint32_t stack = (GetAttributes() & WDW_SAMELEFT) ? WDW_SAMELEFT : WDW_SAMETOP;
    TPtr<CButton> previous;
    const auto add = [&](const char* caption, uint32_t attributes, uint32_t code) {
        TPtr<CButton> button = new CButton(this, place, attributes, caption, code, 0);
        if (previous) button->SetRelative(TPtr<CWindow>(previous.Ptr()));
        previous = button;
    };
    switch (buttonSet()) {
        case WDW_OKBUTTON: add("Ok", WDW_DEFBUTTON | WDW_RELATIVE, WDE_OK); break;
        case WDW_OKCANCEL:
            add("Cancel", WDW_RELATIVE, WDE_CANCEL);
            add("Ok", stack | WDW_DEFBUTTON, WDE_OK);
            break;
        case WDW_YESNO:
            add("No", WDW_RELATIVE, WDE_NO);
            add("Yes", stack | WDW_DEFBUTTON, WDE_YES);
            break;
        case WDW_YESNOCANCEL:
            add("Cancel", WDW_RELATIVE, WDE_CANCEL);
            add("No", stack, WDE_NO);
            add("Yes", stack | WDW_DEFBUTTON, WDE_YES);
            break;
        case WDW_ABORTRETRYIGNORE:
            add("Abort", WDW_DEFBUTTON | WDW_RELATIVE, WDE_ABORT);
            add("Retry", stack, WDE_RETRY);
            add("Ignore", stack, WDE_IGNORE);
            break;
        default: break;
    }
}

bool CDialog::OnEvent(CEvent* event) {
    const uint32_t code = event->What();
    if (code >= WDE_OK && code <= WDE_IGNORE) {
        end(code);
        return true;
    }
    if (code == WDE_RETURN) {
        end(returnCode());
        return true;
    }
    if (code == WDE_ESCAPE) {
        end(escapeCode());
        return true;
    }
    return CWindow::OnEvent(event);
}

bool CDialog::onKeyDown(CEvent*) { return true; }
bool CDialog::onLMBDown(CEvent*) { return true; }
bool CDialog::onLMBUp(CEvent*) { return true; }

TPtr<CWindow> CDialog::FindFirstTabWindow() {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        CWindow* window = asDialogChild(child);
        if (window && window->IsTabbable()) return window;
    }
    return TPtr<CWindow>();
}

TPtr<CWindow> CDialog::FindActiveWindow() {
    for (bool more = GotoHead(); more; more = GotoNext()) {
        CWindow* window = asDialogChild(Item().Ptr());
        if (window && window->IsActive()) return window;
    }
    return TPtr<CWindow>();
}

TPtr<CWindow> CDialog::FindNextTabWindow() {
    // A dialog without children has no cursor to go on from.
    if (!asDialogChild(Cur())) return FindFirstTabWindow();
    for (CItem* child = Cur()->NextRaw(); child; child = child->NextRaw()) {
        CWindow* window = asDialogChild(child);
        if (window && window->IsTabbable()) return window;
    }
    return FindFirstTabWindow();
}

// The active window first: the search for the next one goes on from where it stopped.
bool CDialog::onTab(CEvent*) {
    TPtr<CWindow> active = FindActiveWindow();
    TPtr<CWindow> next = FindNextTabWindow();
    if (active == next) return true;
    if (active) CEvent::Send(active.Ptr(), this, WDE_DEACTIVATE, nullptr, 0);
    if (next) CEvent::Send(next.Ptr(), this, WDE_ACTIVATE, nullptr, 0);
    return true;
}

CMessageBox::CMessageBox(const char* title, const char* text)
    : CMessageBox(title, text, messageBoxAttributes) {}

CMessageBox::CMessageBox(const char* title, const char* text, uint32_t attributes)
    : CDialog(boxParent(), TPtr<CRect>(), attributes, nullptr), text_(text ? text : "") {
    SetTypeCode(kType);
    GetPlaceRect()->SetRect(0, 0, 400, 100);
    calcRects();
    SetText(title);
    SetColors(new CColor(messageText), new CColor(messageBack), false);
}

bool CMessageBox::Open() {
    TPtr<CWindow> label = new CStaticWindow(this, new CRect(messageLeft, messageTop, 0, 0), 0,
                                            text_.c_str());
    TPtr<CPoint> size = label->GetSize();
    TPtr<CRect> own = GetPlaceRect();
    const int32_t wide = size->X() + messageLeft;
    if (own->Wide() < wide) own->SetWide(wide);
    if (size->Y() > messageTallest) own->SetHigh(own->High() + size->Y());
    // A box larger than the screen would hide its buttons: the text is cut instead.
    own->SetSize(std::min(own->Wide(), System::GetScreenWide()),
                 std::min(own->High(), System::GetScreenHigh()));
    calcRects();
    placeOverActive();
    return CDialog::Open();
}

// The window the user works in is the one the box speaks of: the box, frame and all, stands in
// its middle, within the screen. Without one it stays where its attributes put it.
void CMessageBox::placeOverActive() {
    const gui::HWND active = gui::GetActiveWindow();
    gui::RECT over{};
    if (!active || !gui::GetWindowRect(active, &over)) return;
    const TPtr<CRect> outer = GetWindowRect();
    const int32_t left = over.left + (over.right - over.left - outer->Wide()) / 2;
    const int32_t top = over.top + (over.bottom - over.top - outer->High()) / 2;
    GetPlaceRect()->SetPlace(
        std::clamp(left, 0, std::max(System::GetScreenWide() - outer->Wide(), 0)),
        std::clamp(top, 0, std::max(System::GetScreenHigh() - outer->High(), 0)));
    SetAttributes(GetAttributes() & ~(WDW_ATCENTER | WDW_ATMOUSE));
    calcRects();
}

bool CMessageBox::paint(TPtr<CCanvas> canvas) {
    if (CWindow::paint(canvas)) return true;
    gui::DrawIcon(canvas->GetHDC(), iconPlace, iconPlace, iconOf(GetAttributes()));
    return true;
}
