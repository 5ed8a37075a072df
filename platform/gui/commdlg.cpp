#include "platform/gui/commdlg.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

#include "platform/gui/commdlgdata.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"

namespace gui {

namespace detail {

namespace {

thread_local uint32_t commDlgError = 0;

struct CommonAnswers {
    std::mutex lock;
    std::deque<CommonAnswer> queued;
};

CommonAnswers& commonAnswers() {
    static CommonAnswers answers;
    return answers;
}

void queueCommon(CommonAnswer answer) {
    CommonAnswers& a = commonAnswers();
    std::lock_guard<std::mutex> hold(a.lock);
    a.queued.push_back(std::move(answer));
}

}  // namespace

std::optional<CommonAnswer> TakeCommonAnswer(CommonDialog kind) {
    CommonAnswers& a = commonAnswers();
    std::lock_guard<std::mutex> hold(a.lock);
    const auto at = std::find_if(a.queued.begin(), a.queued.end(),
                                 [kind](const CommonAnswer& one) { return one.kind == kind; });
    if (at == a.queued.end()) return std::nullopt;
    CommonAnswer answer = *at;
    a.queued.erase(at);
    return answer;
}

void SetCommDlgError(uint32_t error) { commDlgError = error; }

bool HookReady(uint32_t flags, uint32_t hookFlag, LPCCHOOKPROC hook) {
    if ((flags & hookFlag) && !hook) {
        SetCommDlgError(CDERR_NOHOOK);
        return false;
    }
    return true;
}

std::vector<std::string> ListFontFaces(bool outlineOnly) {
    FcPattern* pattern = FcPatternCreate();
    if (outlineOnly) FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, fields);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(pattern);
    std::set<std::string> families;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* format = nullptr;
        if (outlineOnly && FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) ==
                               FcResultMatch) {
            const std::string kind = reinterpret_cast<const char*>(format);
            if (kind != "TrueType" && kind != "CFF") continue;
        }
        FcChar8* family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
        const std::string name = reinterpret_cast<const char*>(family);
        // A longer name would not fit the LOGFONT it is chosen into.
        if (!name.empty() && name.size() < LF_FACESIZE) families.insert(name);
    }
    if (fonts) FcFontSetDestroy(fonts);
    return {families.begin(), families.end()};
}

namespace {

constexpr const char* commonDialogClass = "CommonDialog";

LRESULT commonDialogWindow(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        SetWindowLongPtr(window, GWLP_USERDATA, intptr_t(create->lpCreateParams));
    }
    const auto hook = reinterpret_cast<LPCCHOOKPROC>(GetWindowLongPtr(window, GWLP_USERDATA));
    if (hook && hook(window, message, wParam, lParam)) return 1;
    return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

CommonDialogWindow::CommonDialogWindow(HWND owner, const char* title, int32_t width,
                                       int32_t height, LPCCHOOKPROC hook, LPARAM record) {
    static const bool registered =
        RegisterClass({0, &commonDialogWindow, 0, 0, 0, commonDialogClass});
    (void)registered;
    handle_ = CreateWindowEx(0, commonDialogClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                             0, width, height, owner, 0, 0, reinterpret_cast<void*>(hook));
    if (handle_ && hook) hook(handle_, WM_INITDIALOG, 0, record);
}

CommonDialogWindow::~CommonDialogWindow() {
    if (IsWindow(handle_)) DestroyWindow(handle_);
}

bool CommonDialogWindow::Made() const {
    if (IsWindow(handle_)) return true;
    SetCommDlgError(CDERR_DIALOGFAILURE);
    return false;
}

void CommonDialogMessage(HWND dialog, const std::string& text, const char* title) {
    MessageBox(dialog, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace detail

using detail::CommonAnswer;
using detail::CommonDialogWindow;
using detail::SetCommDlgError;

namespace {

bool runFileDialog(OPENFILENAME* dialog, bool save) {
    SetCommDlgError(0);
    if (!dialog || !dialog->lpstrFile || dialog->nMaxFile == 0) {
        SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    if (!std::memchr(dialog->lpstrFile, 0, dialog->nMaxFile)) {
        SetCommDlgError(FNERR_INVALIDFILENAME);
        return false;
    }
    if (!detail::HookReady(dialog->Flags, OFN_ENABLEHOOK, dialog->lpfnHook)) return false;
    detail::FileChooser chooser(*dialog, save);
    const char* title = dialog->lpstrTitle ? dialog->lpstrTitle : save ? "Save As" : "Open";
    const LPCCHOOKPROC hook = dialog->Flags & OFN_ENABLEHOOK ? dialog->lpfnHook : nullptr;
    const CommonDialogWindow window(dialog->hwndOwner, title, 420, 320, hook, LPARAM(dialog));
    if (!window.Made()) return false;
    if (!chooser.Message().empty()) {
        detail::CommonDialogMessage(window.Handle(), chooser.Message(), title);
    }
    for (;;) {
        const std::optional<CommonAnswer> answer = detail::TakeCommonAnswer(CommonDialog::File);
        if (!answer || answer->cancel) return false;
        if (chooser.Enter(answer->typed)) break;
        if (!chooser.Message().empty()) {
            detail::CommonDialogMessage(window.Handle(), chooser.Message(), title);
        }
    }
    os::DebugOutput(("File dialog: " + chooser.Chosen() + "\n").c_str());
    if (!detail::ReturnFileName(*dialog, chooser.Chosen())) return false;
    dialog->nFilterIndex = uint32_t(chooser.FilterInUse() + 1);
    return true;
}

bool fontDialogSameFace(const char* a, const char* b) {
    return strncasecmp(a, b, LF_FACESIZE - 1) == 0;
}

}  // namespace

bool GetOpenFileName(OPENFILENAME* dialog) { return runFileDialog(dialog, false); }

bool GetSaveFileName(OPENFILENAME* dialog) { return runFileDialog(dialog, true); }

bool ChooseFont(CHOOSEFONT* dialog) {
    SetCommDlgError(0);
    if (!dialog || !dialog->lpLogFont) {
        SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    if (!detail::HookReady(dialog->Flags, CF_ENABLEHOOK, dialog->lpfnHook)) return false;
    const std::vector<std::string> faces = detail::ListFontFaces(dialog->Flags & CF_TTONLY);
    if (faces.empty()) {
        SetCommDlgError(CFERR_NOFONTS);
        return false;
    }
    const LPCCHOOKPROC hook = dialog->Flags & CF_ENABLEHOOK ? dialog->lpfnHook : nullptr;
    const CommonDialogWindow window(dialog->hwndOwner, "Font", 420, 300, hook, LPARAM(dialog));
    if (!window.Made()) return false;
    const std::optional<CommonAnswer> answer = detail::TakeCommonAnswer(CommonDialog::Font);
    if (!answer || answer->cancel) return false;
    LOGFONT chosen = answer->font;
    chosen.lfFaceName[LF_FACESIZE - 1] = '\0';
    const bool known = std::any_of(faces.begin(), faces.end(), [&](const std::string& face) {
        return fontDialogSameFace(face.c_str(), chosen.lfFaceName);
    });
    if ((dialog->Flags & CF_FORCEFONTEXIST) && !known) {
        detail::CommonDialogMessage(window.Handle(),
                                    "There is no font with that name. Choose one from the list.",
                                    "Font");
        return false;
    }
    *dialog->lpLogFont = chosen;
    return true;
}

bool ChooseColor(CHOOSECOLOR* dialog) {
    SetCommDlgError(0);
    if (!dialog || !dialog->lpCustColors) {
        SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    if (!detail::HookReady(dialog->Flags, CC_ENABLEHOOK, dialog->lpfnHook)) return false;
    const LPCCHOOKPROC hook = dialog->Flags & CC_ENABLEHOOK ? dialog->lpfnHook : nullptr;
    const CommonDialogWindow window(dialog->hwndOwner, "Color", 300, 320, hook, LPARAM(dialog));
    if (!window.Made()) return false;
    const std::optional<CommonAnswer> answer = detail::TakeCommonAnswer(CommonDialog::Color);
    if (!answer || answer->cancel) return false;
    const COLORREF color = answer->color & 0xFFFFFF;
    if (answer->customSlot >= 0 && answer->customSlot < 16) {
        dialog->lpCustColors[answer->customSlot] = color;
    }
    dialog->rgbResult = color;
    return true;
}

uint32_t CommDlgExtendedError() { return detail::commDlgError; }

void QueueFileAnswer(std::string typed) {
    CommonAnswer answer;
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

void ClearCommonAnswers() {
    detail::CommonAnswers& a = detail::commonAnswers();
    std::lock_guard<std::mutex> hold(a.lock);
    a.queued.clear();
}

}  // namespace gui
