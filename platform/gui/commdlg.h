// The common dialogs: choosing a file to open or to save, a font and a colour (the print dialog
// is in print.h). Each is modal over its owner and built from the layer's own controls.
//
// Each dialog is a top-level window; with the hook flag of its record its hook procedure gets
// WM_INITDIALOG (lParam: the record) before the dialog shows, so the caller can place it, and
// then the dialog's messages (answering nonzero takes one).
//
// A dialog takes the oldest answer a test queued for its kind. Without one it runs for real when
// dialogs do (dialog.h: with a display, or as a test asks), else it is cancelled at once. A
// queued file answer stands for a name typed into the dialog and Return: a folder or a pattern
// is entered as a user's would be, and the dialog takes the next answer.
//
// A call answers true when the user chose; false after Cancel (CommDlgExtendedError 0) or a
// failure (its code). Nothing the caller gave is changed unless the answer is true, but for the
// custom colours of the colour dialog and the size that FNERR_BUFFERTOOSMALL writes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gui/gdi.h"
#include "platform/gui/types.h"

namespace gui {

// A hook procedure of any common dialog.
using LPCCHOOKPROC = uintptr_t (*)(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam);
using LPOFNHOOKPROC = LPCCHOOKPROC;
using LPCFHOOKPROC = LPCCHOOKPROC;

// Flags of the file dialogs.
constexpr uint32_t OFN_HIDEREADONLY = 0x00000004;
// Folders are browsed without changing the process's working folder, always.
constexpr uint32_t OFN_NOCHANGEDIR = 0x00000008;
constexpr uint32_t OFN_ENABLEHOOK = 0x00000020;
constexpr uint32_t OFN_PATHMUSTEXIST = 0x00000800;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAME {
    HWND hwndOwner = 0;
    // Pairs of zero-ended texts, description then patterns ("*.txt;*.kiv"), ended by an empty
    // text. A description without patterns lists every file.
    const char* lpstrFilter = nullptr;
    // The filter shown first, from 1 (another number: the first); receives the one in use.
    uint32_t nFilterIndex = 0;
    // Holds the first name (a folder in it is where the dialog starts) and receives the chosen
    // full path; nMaxFile bytes with the ending zero.
    char* lpstrFile = nullptr;
    uint32_t nMaxFile = 0;
    // Where the dialog starts (null: the folder in lpstrFile, else the working folder).
    const char* lpstrInitialDir = nullptr;
    // The dialog's title (null: "Open" or "Save As").
    const char* lpstrTitle = nullptr;
    uint32_t Flags = 0;
    // Added, with a dot, to a chosen name that has no extension.
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
};

bool GetOpenFileName(OPENFILENAME* dialog);
bool GetSaveFileName(OPENFILENAME* dialog);

// Flags of the font dialog.
constexpr uint32_t CF_SCREENFONTS = 0x00000001;
constexpr uint32_t CF_ENABLEHOOK = 0x00000008;
// The dialog starts from the LOGFONT given.
constexpr uint32_t CF_INITTOLOGFONTSTRUCT = 0x00000040;
// Only an installed face can be chosen.
constexpr uint32_t CF_FORCEFONTEXIST = 0x00010000;
// Only scalable outline faces are listed.
constexpr uint32_t CF_TTONLY = 0x00040000;

struct CHOOSEFONT {
    HWND hwndOwner = 0;
    // Where the chosen font is written (and where the dialog starts, with
    // CF_INITTOLOGFONTSTRUCT).
    LOGFONT* lpLogFont = nullptr;
    uint32_t Flags = 0;
    LPARAM lCustData = 0;
    LPCFHOOKPROC lpfnHook = nullptr;
};

bool ChooseFont(CHOOSEFONT* dialog);

// Flags of the colour dialog.
constexpr uint32_t CC_RGBINIT = 0x00000001;
constexpr uint32_t CC_ENABLEHOOK = 0x00000010;

struct CHOOSECOLOR {
    HWND hwndOwner = 0;
    // The chosen colour (and the first one, with CC_RGBINIT; else black).
    COLORREF rgbResult = 0;
    // The 16 custom colours the dialog shows; the user's changes are written back even when
    // the dialog is cancelled, so a table kept by the caller carries them to the next dialog.
    COLORREF* lpCustColors = nullptr;
    uint32_t Flags = 0;
    LPARAM lCustData = 0;
    LPCCHOOKPROC lpfnHook = nullptr;
};

bool ChooseColor(CHOOSECOLOR* dialog);

// Why the last common dialog of the thread failed; 0 after a choice or Cancel.
uint32_t CommDlgExtendedError();

// Failure codes.
constexpr uint32_t CDERR_DIALOGFAILURE = 0xFFFF;
// A missing record, buffer or custom-colour table.
constexpr uint32_t CDERR_INITIALIZATION = 0x0002;
// The hook flag without a hook.
constexpr uint32_t CDERR_NOHOOK = 0x000B;
constexpr uint32_t PDERR_CREATEICFAILURE = 0x100A;
constexpr uint32_t CFERR_NOFONTS = 0x2001;
// The first name in lpstrFile is not ended within nMaxFile bytes.
constexpr uint32_t FNERR_INVALIDFILENAME = 0x3002;
// The chosen path does not fit lpstrFile; its first two bytes receive the size needed (with
// the ending zero) as a little-endian 16-bit number, at most 0xFFFF.
constexpr uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

// What tests answer for the user.
enum class CommonDialog { File, Font, Color };
// A name typed into the coming file dialog, then Return.
void QueueFileAnswer(std::string typed);
// The font chosen in the coming font dialog.
void QueueFontAnswer(const LOGFONT& font);
// The colour chosen in the coming colour dialog; a custom slot 0..15 receives it as well, as
// the dialog's "Add to Custom Colors" does.
void QueueColorAnswer(COLORREF color, int32_t customSlot = -1);
// Cancel for the coming dialog of that kind.
void QueueCommonCancel(CommonDialog kind);
void ClearCommonAnswers();

}  // namespace gui
