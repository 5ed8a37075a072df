/*
 * Runs dialogs as top-level windows whose first extra window slot points to a DialogState.
 * CreateDialogIndirectParam makes the window, its controls and that state; dialogWindow then
 * offers messages to the caller's procedure and passes what it declines to dialogDefault.
 * RunModalDialog pumps the queue, letting IsDialogMessage take navigation keys before normal
 * dispatch, until EndDialog or the window's destruction marks the DialogLoop on its stack as
 * ended. Procedures may destroy the dialog at any time, so code that runs after a call into one
 * must fetch the state again with dialogOf.
 */
#include "platform/gui/dialog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/dc.h"
#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/wintable.h"

namespace gui {

namespace {

// How a test asked dialogs to behave: as the driver says, for real, or answered at once.
enum class DialogMode : uint8_t { ByDriver, Real, Answered };
DialogMode dialogMode = DialogMode::ByDriver;

// The record of a running modal loop; EndDialog and the dialog's end write it.
struct DialogLoop {
    bool ended = false;
    // Holds when the dialog is destroyed without EndDialog: WM_NCDESTROY sets ended alone, so the
    // caller gets IDCANCEL.
    intptr_t result = IDCANCEL;
};

struct DialogState {
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    // Borrowed: points to a local of RunModalDialog while that runs and is null otherwise, which
    // is how EndDialog tells a modal dialog from a modeless one.
    DialogLoop* loop = nullptr;
    // The control that had the focus when the dialog last lost activation.
    HWND lastFocus = 0;
    // The default push button's id set by DM_SETDEFID; 0: the BS_DEFPUSHBUTTON one.
    int32_t defaultId = 0;
};

LRESULT dialogWindow(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam);

// Answers null for a window of another class, whose slot 0 could hold something else, and for a
// dialog past WM_NCDESTROY, which clears the slot. The class procedure is compared rather than the
// class name because templates may bring their own name.
DialogState* dialogOf(HWND dialog) {
    const detail::Wnd* w = detail::FindQuiet(dialog);
    if (!w || !w->windowClass || w->windowClass->proc != &dialogWindow) return nullptr;
    return reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, 0));
}

// The dialog's controls in the order they were made (the tab order).
std::vector<HWND> dialogControls(HWND dialog) {
    const detail::Wnd* w = detail::FindQuiet(dialog);
    if (!w) return {};
    // A copy, in reverse of the child list, so callers can send messages while they walk it even
    // if a handler adds or removes controls.
    return std::vector<HWND>(w->children.rbegin(), w->children.rend());
}

uint32_t dialogCode(HWND control) {
    return control ? uint32_t(SendMessage(control, WM_GETDLGCODE, 0, 0)) : 0;
}

bool dialogCanFocus(HWND control) {
    return IsWindowVisible(control) && IsWindowEnabled(control);
}

// The control of the dialog that holds the focus (the dialog's child on the way to it).
HWND dialogFocus(HWND dialog) {
    HWND focus = GetFocus();
    // Focus may sit deeper than the dialog's own children, so the walk climbs until the parent is
    // the dialog. A window without WS_CHILD ends it: the focus is then on the dialog itself or in
    // another top-level window, and going on would follow owners.
    while (focus && GetParent(focus) != dialog) {
        if (!(GetWindowLongPtr(focus, GWL_STYLE) & WS_CHILD)) return 0;
        focus = GetParent(focus);
    }
    return focus;
}

void dialogFocusOn(HWND control) {
    if (!control) return;
    SetFocus(control);
    // Text fields get their whole content selected (0 to -1), so typing after Tab replaces it.
    if (dialogCode(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

int32_t dialogDefaultId(HWND dialog, const DialogState& s) {
    // An id set by DM_SETDEFID wins; otherwise the first control in tab order that reports itself
    // as default push button gives it, and 0 means there is none.
    if (s.defaultId) return s.defaultId;
    for (HWND control : dialogControls(dialog)) {
        if (dialogCode(control) & DLGC_DEFPUSHBUTTON) {
            return int32_t(GetWindowLongPtr(control, GWL_ID));
        }
    }
    return 0;
}

void dialogSetDefault(HWND dialog, DialogState& s, int32_t id) {
    // The old default must be looked up before defaultId is overwritten, since dialogDefaultId
    // reads that field. The dialog codes guard both style changes, so a control that is not a push
    // button keeps its style.
    const HWND old = GetDlgItem(dialog, dialogDefaultId(dialog, s));
    if (old && (dialogCode(old) & DLGC_DEFPUSHBUTTON)) {
        SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, 1);
    }
    s.defaultId = id;
    const HWND now = GetDlgItem(dialog, id);
    if (now && (dialogCode(now) & DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    }
}

void dialogRestoreFocus(HWND dialog, DialogState& s) {
    HWND target = s.lastFocus;
    // The remembered control may have been destroyed, hidden or disabled since the dialog lost
    // activation; the first usable tab stop then takes its place.
    if (!target || !IsChild(dialog, target) || !dialogCanFocus(target)) {
        target = GetNextDlgTabItem(dialog, 0, false);
    }
    if (target) dialogFocusOn(target);
}

void dialogPaint(HWND dialog) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    RECT client{};
    GetClientRect(dialog, &client);
    const HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    EndPaint(dialog, &paint);
}

// What the dialog does with a message its procedure left.
LRESULT dialogDefault(HWND dialog, DialogState* s, uint32_t message, WPARAM wParam,
                      LPARAM lParam) {
    switch (message) {
        case WM_PAINT: dialogPaint(dialog); return 0;
        // Reports the background as erased, since dialogPaint fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_CLOSE:
            // Posted, not sent, so the command runs from the queue after the close message has
            // returned. Nothing is destroyed here: the procedure decides whether Cancel ends the
            // dialog.
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        LPARAM(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        case WM_ACTIVATE:
            if (!s) return 0;
            if (LOWORD(wParam) == WA_INACTIVE) {
                // When no control of the dialog holds the focus any more, the earlier lastFocus is
                // kept rather than cleared.
                if (const HWND focus = dialogFocus(dialog)) s->lastFocus = focus;
            } else {
                dialogRestoreFocus(dialog, *s);
            }
            return 0;
        case WM_SETFOCUS:
            if (s) dialogRestoreFocus(dialog, *s);
            return 0;
        case WM_NEXTDLGCTL:
            dialogFocusOn(GetNextDlgTabItem(dialog, dialogFocus(dialog), wParam != 0));
            return 0;
        case DM_GETDEFID: {
            const int32_t id = s ? dialogDefaultId(dialog, *s) : 0;
            // Only the low 16 bits of the id fit: id 1 answers 0x534B0001. Without a default the
            // answer is 0, whose high word is not DC_HASDEFID.
            return id ? LRESULT(MAKELPARAM(id, int32_t(DC_HASDEFID))) : 0;
        }
        case DM_SETDEFID:
            if (s) dialogSetDefault(dialog, *s, int32_t(wParam));
            return 1;
        default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

LRESULT dialogWindow(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        // The dialog owns its state from here on; WM_NCDESTROY frees it.
        auto* owned = static_cast<std::unique_ptr<DialogState>*>(
            reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams);
        // lpCreateParams is the address of the creator's unique_ptr. Releasing it here moves
        // ownership to the window; if creation fails before this message, the creator's pointer
        // still frees the state.
        SetWindowLongPtr(dialog, 0, reinterpret_cast<intptr_t>(owned->release()));
    }
    DialogState* s = reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, 0));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtr(dialog, 0, 0);
        // The loop must learn of the end before the state goes, or RunModalDialog would keep
        // pumping for a window that no longer exists.
        if (s && s->loop) s->loop->ended = true;
        delete s;
        return DefWindowProc(dialog, message, wParam, lParam);
    }
    if (message == WM_INITDIALOG) {
        // The answer says whether the dialog puts the focus on the first tab stop.
        return !s || !s->proc || s->proc(dialog, message, wParam, lParam) ? 1 : 0;
    }
    // The procedure's answer is only true or false, so a message it takes always returns 1 to the
    // sender. WM_CREATE is kept from it and goes straight to the default handling.
    if (s && s->proc && message != WM_CREATE && s->proc(dialog, message, wParam, lParam)) {
        return 1;
    }
    // The slot is read again instead of using s, because the procedure may just have destroyed the
    // dialog and with it the state.
    return dialogDefault(dialog, reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, 0)),
                         message, wParam, lParam);
}

// Registers the dialog class of that name unless it is there.
bool dialogRegistered(const char* className) {
    if (!RegisterControlClasses()) return false;
    // The extra bytes make room for the state pointer in slot 0. An existing class of that name is
    // accepted here even if it is not a dialog's; CreateDialogIndirectParam finds that out
    // afterwards through dialogOf.
    return RegisterClass({0, &dialogWindow, 0, int32_t(sizeof(void*)), 0, className}) ||
           GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The outer place of a dialog of that client size: centred over the owner, else the screen,
// and kept on the screen where it fits.
RECT dialogPlace(HWND owner, int32_t width, int32_t height, uint32_t style) {
    RECT outer{0, 0, std::max(0, width), std::max(0, height)};
    AdjustWindowRect(&outer, style, false);
    const int32_t w = outer.right - outer.left;
    const int32_t h = outer.bottom - outer.top;
    const int32_t screenW = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT over{0, 0, screenW, screenH};
    if (owner && IsWindowVisible(owner)) GetWindowRect(owner, &over);
    int32_t x = over.left + (over.right - over.left - w) / 2;
    int32_t y = over.top + (over.bottom - over.top - h) / 2;
    // The inner min keeps the right edge on the screen, the outer max the left one. On a screen
    // 1920 wide, a 400 wide dialog over an owner spanning 1800 to 2000 starts at 1700 and is moved
    // to 1520. One 2000 wide gives -80 and ends at 0, so the left and top edges win when it does
    // not fit.
    x = std::max(0, std::min(x, screenW - w));
    y = std::max(0, std::min(y, screenH - h));
    return {x, y, x + w, y + h};
}

bool dialogMakeItems(HWND dialog, const DialogTemplate& t) {
    for (int32_t i = 0; i < t.count; ++i) {
        const DialogItem& item = t.items[i];
        const HWND control = CreateWindowEx(
            0, item.className ? item.className : "", item.text ? item.text : "",
            item.style | WS_CHILD | WS_VISIBLE, item.x, item.y, item.width, item.height, dialog,
            uintptr_t(uint32_t(item.id)), 0, nullptr);
        if (!control) return false;
    }
    return true;
}

// Whether the loop rests when input runs dry (a display, with a user to wait for) rather than
// ending the dialog.
bool dialogWaitsForUser() {
    // False in Real mode even with a display, so a test's dialog ends when its input runs dry.
    // DialogsRunForReal answers true in that mode.
    return dialogMode == DialogMode::ByDriver &&
           std::strcmp(CurrentDriver().Name(), "headless") != 0;
}

// The dialog ends as Escape would end it; one whose procedure ignores Escape ends anyway.
void dialogEndDry(HWND dialog, const DialogLoop& loop) {
    // Sent directly, so it does not check whether the Cancel button is enabled as dialogCommand
    // does. The loop record lives on RunModalDialog's stack and stays readable even if the
    // procedure destroys the dialog here.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                LPARAM(GetDlgItem(dialog, IDCANCEL)));
    if (!loop.ended) EndDialog(dialog, IDCANCEL);
}

bool dialogArrowKey(HWND dialog, HWND focus, uint32_t vk) {
    const bool back = vk == VK_LEFT || vk == VK_UP;
    // Within the focused control's group, wrapping around.
    std::vector<HWND> controls = dialogControls(dialog);
    const auto at = std::find(controls.begin(), controls.end(), focus);
    if (at == controls.end()) return false;
    auto first = at;
    // The group runs from the nearest WS_GROUP control at or before the focus up to, but not
    // including, the next one. With A(group) B C D(group) and the focus on C, it is A, B, C and
    // here is 2.
    while (first != controls.begin() && !(GetWindowLongPtr(*first, GWL_STYLE) & WS_GROUP)) {
        --first;
    }
    auto last = at + 1;
    while (last != controls.end() && !(GetWindowLongPtr(*last, GWL_STYLE) & WS_GROUP)) ++last;
    const std::vector<HWND> group(first, last);
    const auto here = size_t(at - first);
    for (size_t step = 1; step < group.size(); ++step) {
        // Adding the size before subtracting keeps the unsigned value from wrapping below zero. In
        // a group of three with here 2, the first step goes back to (2 + 3 - 1) % 3 = 1 and
        // forward to 3 % 3 = 0.
        const size_t next = back ? (here + group.size() - step) % group.size()
                                 : (here + step) % group.size();
        const HWND target = group[next];
        if (!dialogCanFocus(target) || (dialogCode(target) & DLGC_STATIC)) continue;
        dialogFocusOn(target);
        // Radio buttons are clicked as well as focused, so the choice follows the arrow keys.
        if (dialogCode(target) & DLGC_RADIOBUTTON) SendMessage(target, BM_CLICK, 0, 0);
        return true;
    }
    // The key counts as taken even when no other control in the group can have the focus.
    return true;
}

void dialogCommand(HWND dialog, int32_t id) {
    const HWND control = GetDlgItem(dialog, id);
    // A disabled button swallows its key. A missing one does not: the command still goes out with
    // a zero lParam, so Escape works in a dialog without a Cancel button.
    if (control && !IsWindowEnabled(control)) return;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(uint32_t(id), BN_CLICKED), LPARAM(control));
}

bool dialogReturnKey(HWND dialog, HWND focus) {
    int32_t id = IDOK;
    if (dialogCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        id = int32_t(GetWindowLongPtr(focus, GWL_ID));
    } else if (const LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
               HIWORD(uintptr_t(def)) == DC_HASDEFID) {
        id = int32_t(LOWORD(uintptr_t(def)));
    }
    dialogCommand(dialog, id);
    return true;
}

}  // namespace

bool DialogsRunForReal() {
    // Off the GUI thread the answer is false whatever mode a test chose.
    if (!IsGuiThread()) return false;
    switch (dialogMode) {
        case DialogMode::Real: return true;
        case DialogMode::Answered: return false;
        default: return std::strcmp(CurrentDriver().Name(), "headless") != 0;
    }
}

bool DialogsWaitForUser() { return dialogWaitsForUser(); }

void test::RunDialogsForReal(bool real) {
    // Neither value leads back to ByDriver: after the first call the driver no longer decides.
    dialogMode = real ? DialogMode::Real : DialogMode::Answered;
}

HWND CreateDialogIndirectParam(HWND owner, const DialogTemplate& t, DLGPROC proc, LPARAM param) {
    const char* className = t.className ? t.className : DIALOG_CLASS;
    if (!dialogRegistered(className) || (t.count > 0 && !t.items)) return 0;
    auto state = std::make_unique<DialogState>();
    state->proc = proc;
    state->param = param;
    constexpr uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const RECT place = dialogPlace(owner, t.width, t.height, style);
    const HWND dialog = CreateWindowEx(0, className, t.title ? t.title : "", style, place.left,
                                       place.top, place.right - place.left,
                                       place.bottom - place.top, owner, 0, 0, &state);
    if (!dialog) return 0;
    // A class name taken by another kind of window shows up here, as dialogOf finds a foreign
    // procedure. Destroying the dialog also covers the controls made before one failed.
    if (!dialogOf(dialog) || !dialogMakeItems(dialog, t)) {
        DestroyWindow(dialog);
        return 0;
    }
    const HWND first = GetNextDlgTabItem(dialog, 0, false);
    const bool focusFirst = SendMessage(dialog, WM_INITDIALOG, first, param) != 0;
    // The procedure may have destroyed the dialog during WM_INITDIALOG, so the state is looked up
    // afresh.
    DialogState* s = dialogOf(dialog);
    if (!s) return 0;
    const HWND chosen = dialogFocus(dialog);
    // A control the procedure focused itself wins over the first tab stop. This only records the
    // choice; dialogRestoreFocus applies it on activation or when the dialog window gets the
    // focus.
    s->lastFocus = chosen ? chosen : focusFirst ? first : 0;
    return dialog;
}

intptr_t RunModalDialog(HWND dialog) {
    DialogState* s = dialogOf(dialog);
    // A dialog runs in one loop at a time.
    if (!s || s->loop) return -1;
    DialogLoop loop;
    s->loop = &loop;
    const HWND owner = GetParent(dialog);
    // EnableWindow answers whether the window was disabled before, so this is true only if this
    // call disabled the owner. An owner already disabled, say by an outer dialog, stays so
    // afterwards.
    const bool ownerDisabled = owner && !EnableWindow(owner, false);
    ShowWindow(dialog, SW_SHOW);
    bool quit = false;
    int32_t quitCode = 0;
    while (!loop.ended) {
        MSG msg;
        // Takes messages for all windows of the thread, so the others keep painting and working
        // while the dialog runs.
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Remembered and posted again only after the loop; posted here, it would be
                // fetched by this same loop.
                quit = true;
                quitCode = int32_t(msg.wParam);
                EndDialog(dialog, IDCANCEL);
            } else if (!IsDialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        } else if (!dialogWaitsForUser()) {
            dialogEndDry(dialog, loop);
        } else {
            WaitMessage(INFINITE);
        }
    }
    // The state may be gone by now, so s cannot be used. Clearing the pointer keeps it from
    // outliving the local loop record and lets the dialog be run again.
    if (DialogState* still = dialogOf(dialog)) still->loop = nullptr;
    // The owner comes back before the dialog goes, so it takes the activation.
    if (ownerDisabled) EnableWindow(owner, true);
    if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
    if (quit) PostQuitMessage(quitCode);
    return loop.result;
}

intptr_t DialogBoxIndirectParam(HWND owner, const DialogTemplate& t, DLGPROC proc,
                                LPARAM param) {
    const HWND dialog = CreateDialogIndirectParam(owner, t, proc, param);
    if (!dialog) return -1;
    const intptr_t result = RunModalDialog(dialog);
    // The procedure may already have destroyed the window itself.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

bool EndDialog(HWND dialog, intptr_t result) {
    DialogState* s = dialogOf(dialog);
    if (!s) return false;
    if (s->loop) {
        // Only marks the loop; the window stays until the current message is done and
        // RunModalDialog sees the mark. A second call before then replaces the result.
        s->loop->ended = true;
        s->loop->result = result;
    } else {
        ShowWindow(dialog, SW_HIDE);
    }
    return true;
}

bool IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !dialogOf(dialog)) return false;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return false;
    // Only key presses are taken. A taken key is never translated by the modal loop, so it
    // produces no character message for the focused control.
    if (msg->message != WM_KEYDOWN) return false;
    const auto vk = uint32_t(msg->wParam);
    const HWND focus = dialogFocus(dialog);
    const uint32_t code = dialogCode(focus);
    // Asked before any key is looked at, so such a control also keeps Tab, Return and Escape.
    if (code & DLGC_WANTALLKEYS) return false;
    switch (vk) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) return false;
            const bool back = GetKeyState(VK_SHIFT) & 0x8000;
            dialogFocusOn(GetNextDlgTabItem(dialog, focus, back));
            return true;
        }
        case VK_RETURN: return dialogReturnKey(dialog, focus);
        case VK_ESCAPE: dialogCommand(dialog, IDCANCEL); return true;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (code & DLGC_WANTARROWS) return false;
            return dialogArrowKey(dialog, focus, vk);
        default: return false;
    }
}

HWND GetDlgItem(HWND dialog, int32_t id) {
    // Searches direct children only; with duplicate ids the first in tab order wins.
    for (HWND control : dialogControls(dialog)) {
        if (int32_t(GetWindowLongPtr(control, GWL_ID)) == id) return control;
    }
    return 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int32_t id, uint32_t message, WPARAM wParam,
                           LPARAM lParam) {
    const HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

bool SetDlgItemText(HWND dialog, int32_t id, const char* text) {
    const HWND control = GetDlgItem(dialog, id);
    return control && SetWindowText(control, text);
}

int32_t GetDlgItemText(HWND dialog, int32_t id, char* buffer, int32_t size) {
    const HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // Leaves an empty string, so a caller that ignores the answer does not read an unset
        // buffer.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowText(control, buffer, size);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous) {
    std::vector<HWND> controls = dialogControls(dialog);
    if (previous) std::reverse(controls.begin(), controls.end());
    const auto at = std::find(controls.begin(), controls.end(), control);
    // Starts just past control, so control itself is tried last and is returned if it is the only
    // usable stop. From B in A, B, C the order is C, A, B, and backwards A, C, B. A control not in
    // the list, such as 0, starts at the first entry, or at the last one when going backwards.
    const size_t start = at == controls.end() ? 0 : size_t(at - controls.begin()) + 1;
    for (size_t i = 0; i < controls.size(); ++i) {
        const HWND next = controls[(start + i) % controls.size()];
        if ((GetWindowLongPtr(next, GWL_STYLE) & WS_TABSTOP) && dialogCanFocus(next)) return next;
    }
    return 0;
}

}  // namespace gui
