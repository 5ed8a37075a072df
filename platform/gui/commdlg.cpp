/*
 * Holds what the common dialogs share: the last error, a queue of prepared answers, and the base
 * box that ties a C++ object to a dialog window. Make creates the window, whose first message
 * stores the object's address in it; later messages go to the caller's hook and then to the
 * object's virtual methods. Run blocks until End closes the dialog.
 */
#include "platform/gui/commdlg.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/gui/answers.h"
#include "platform/gui/commdlgdata.h"
#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/window.h"

namespace gui {

namespace detail {

namespace {

// Per thread, so a dialog on one thread does not overwrite the error another is about to read.
thread_local uint32_t commDlgError = 0;

AnswerQueue<CommonAnswer>& commonAnswers() {
    static AnswerQueue<CommonAnswer> answers;
    return answers;
}

void queueCommon(CommonAnswer answer) { commonAnswers().Push(std::move(answer)); }

}  // namespace

std::optional<CommonAnswer> TakeCommonAnswer(CommonDialog kind) {
    // Matches by kind, so an answer queued for a font dialog does not satisfy a colour dialog.
    return commonAnswers().Take([kind](const CommonAnswer& one) { return one.kind == kind; });
}

void SetCommDlgError(uint32_t error) { commDlgError = error; }

bool HookReady(uint32_t flags, uint32_t hookFlag, LPCCHOOKPROC hook) {
    // A null hook is an error only when its flag is set; without the flag the hook pointer is not
    // looked at.
    if ((flags & hookFlag) && !hook) {
        SetCommDlgError(CDERR_NOHOOK);
        return false;
    }
    return true;
}

CommonDialogBox::~CommonDialogBox() {
    // The window holds a raw pointer to this object, so it must not outlive it.
    if (IsWindow(handle_)) DestroyWindow(handle_);
}

bool CommonDialogBox::Make(HWND owner, const DialogTemplate& layout, LPCCHOOKPROC hook,
                           LPARAM record) {
    // Both must be set before the window is created, because WM_INITDIALOG is handled during
    // creation and reads them.
    hook_ = hook;
    record_ = record;
    if (!CreateDialogIndirectParam(owner, layout, &CommonDialogBox::procedure, LPARAM(this)) ||
        !IsWindow(handle_)) {
        SetCommDlgError(CDERR_DIALOGFAILURE);
        return false;
    }
    return true;
}

bool CommonDialogBox::Run() { return IsWindow(handle_) && RunModalDialog(handle_) == IDOK; }

void CommonDialogBox::End(bool chosen) { EndDialog(handle_, chosen ? IDOK : IDCANCEL); }

HWND CommonDialogBox::Item(int32_t id) const { return GetDlgItem(handle_, id); }

bool CommonDialogBox::procedure(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* box = reinterpret_cast<CommonDialogBox*>(lParam);
        SetWindowLongPtr(dialog, GWLP_USERDATA, intptr_t(box));
        // Set before Init, so that Init can already reach the window and its controls.
        box->handle_ = dialog;
        box->Init();
        // The hook gets the caller's record here, not the box pointer that lParam carries, and its
        // result is ignored.
        if (box->hook_) box->hook_(dialog, message, wParam, box->record_);
        return true;
    }
    auto* box = reinterpret_cast<CommonDialogBox*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    // Messages that arrive before WM_INITDIALOG find no box and get the default handling.
    if (!box) return false;
    // A hook that returns true keeps the message from the box altogether, WM_PAINT and IDCANCEL
    // included.
    if (box->hook_ && box->hook_(dialog, message, wParam, lParam)) return true;
    return box->take(message, wParam, lParam);
}

bool CommonDialogBox::take(uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (Command(int32_t(LOWORD(wParam)), HIWORD(wParam))) return true;
            // Reached only when the derived box declines the command, so a box can handle Cancel
            // in its own way.
            if (LOWORD(wParam) == uint32_t(IDCANCEL)) End(false);
            return true;
        case WM_PAINT: paintFace(); return true;
        case WM_LBUTTONDOWN: Press({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return true;
        default: return false;
    }
}

void CommonDialogBox::paintFace() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(handle_, &paint);
    RECT client{};
    GetClientRect(handle_, &client);
    const HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);
    DeleteObject(face);
    // Drawn after the face, which would otherwise cover it; derived boxes use this DC and must not
    // begin a paint themselves.
    Paint(dc);
    EndPaint(handle_, &paint);
}

void CommonDialogLabel(HDC dc, int32_t x, int32_t y, const char* text) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TextOut(dc, x, y, text, int32_t(std::strlen(text)));
}

void CommonDialogMessage(HWND dialog, const std::string& text, const char* title) {
    MessageBox(dialog, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace detail

using detail::CommonAnswer;

uint32_t CommDlgExtendedError() { return detail::commDlgError; }

void QueueFileAnswer(std::string typed) {
    CommonAnswer answer;
    // The kind is not set here, so the answer keeps the one CommonAnswer starts with.
    answer.typed = std::move(typed);
    detail::queueCommon(std::move(answer));
}

void QueueFontAnswer(const LOGFONT& font) {
    CommonAnswer answer;
    answer.kind = CommonDialog::Font;
    answer.font = font;
    detail::queueCommon(std::move(answer));
}

void QueueColorAnswer(COLORREF color, int32_t customSlot) {
    CommonAnswer answer;
    answer.kind = CommonDialog::Color;
    answer.color = color;
    answer.customSlot = customSlot;
    detail::queueCommon(std::move(answer));
}

void QueueCommonCancel(CommonDialog kind) {
    CommonAnswer answer;
    answer.kind = kind;
    answer.cancel = true;
    detail::queueCommon(std::move(answer));
}

void ClearCommonAnswers() { detail::commonAnswers().Clear(); }

}  // namespace gui
