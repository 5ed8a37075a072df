/*
 * Converts string lists, font records and colours into the structures of the platform's common
 * dialogs, runs the dialogs modally and copies an accepted choice back. The file forms meet in
 * runFileDialog, some by way of chooseFile, which supplies the path buffer; the two font forms
 * meet in chooseFont. Each structure lives on the stack for one call and only borrows its texts
 * and buffers, so these must outlive the call. The custom colours are the one thing kept from call
 * to call.
 */
#include "window/system/controls/dialogs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gui/commdlg.h"
#include "platform/gui/font.h"
#include "platform/gui/messages.h"
#include "platform/gui/window.h"
#include "window/system/windows/window.h"

namespace {

// Without OFN_ENABLEHOOK the dialog would ignore lpfnHook and would not be centred;
// OFN_NOCHANGEDIR keeps browsing from moving the process's working folder.
constexpr uint32_t openFlags = gui::OFN_HIDEREADONLY | gui::OFN_NOCHANGEDIR | gui::OFN_ENABLEHOOK |
                               gui::OFN_PATHMUSTEXIST | gui::OFN_FILEMUSTEXIST;
constexpr uint32_t saveFlags =
    gui::OFN_HIDEREADONLY | gui::OFN_NOCHANGEDIR | gui::OFN_ENABLEHOOK | gui::OFN_PATHMUSTEXIST;
// CF_INITTOLOGFONTSTRUCT makes the dialog start from the LOGFONT handed in, which
// GetNamedFontFromUser relies on.
constexpr uint32_t fontFlags = gui::CF_SCREENFONTS | gui::CF_ENABLEHOOK |
                               gui::CF_INITTOLOGFONTSTRUCT | gui::CF_FORCEFONTEXIST |
                               gui::CF_TTONLY;
constexpr uint32_t colorFlags = gui::CC_RGBINIT | gui::CC_ENABLEHOOK;

constexpr uint32_t styleBold = 1;
constexpr uint32_t styleItalic = 2;
constexpr uint32_t styleUnderline = 4;

// The custom colours every colour dialog of the process shows and changes: sixteen greys,
// the first not quite black.
std::array<gui::COLORREF, 16> customColors = [] {
    std::array<gui::COLORREF, 16> greys{};
    greys[0] = 0x010101;
    // The product repeats one byte in all three channels: slot 1 gives 0x101010, slot 15 gives
    // 0xF0F0F0. The largest factor, 240, still fits a byte, so no channel carries into the next.
    for (uint32_t n = 1; n < greys.size(); ++n) greys[n] = n * 16 * 0x010101;
    return greys;
}();

gui::HWND ownerWindow(CWindow* owner) { return owner ? owner->GetWindowPtr() : 0; }

bool runFileDialog(CWindow* owner, const char* title, TPtr<CStrList> filters, char* file,
                   int16_t size, bool save, const char* folder = nullptr) {
    // Refusing sizes below 1 keeps the cast for nMaxFile from turning a negative size into a huge
    // buffer length.
    if (!file || size < 1) return false;
    // Must stay alive until the dialog returns, since lpstrFilter points into its text. The zero
    // that c_str adds after the last field's own zero forms the double zero that ends a filter
    // list.
    const CDialogs::FilterText list = CDialogs::BuildFilters(filters);
    gui::OPENFILENAME dialog;
    dialog.hwndOwner = ownerWindow(owner);
    dialog.lpstrFilter = list.text.c_str();
    dialog.nFilterIndex = list.index;
    dialog.lpstrFile = file;
    dialog.nMaxFile = uint32_t(size);
    dialog.lpstrInitialDir = folder;
    dialog.lpstrTitle = title;
    dialog.Flags = save ? saveFlags : openFlags;
    dialog.lpfnHook = &CDialogs::centerHook;
    return save ? gui::GetSaveFileName(&dialog) : gui::GetOpenFileName(&dialog);
}

// The chosen path in a new text; null after Cancel.
std::unique_ptr<char[]> chooseFile(CWindow* owner, const char* title, TPtr<CStrList> filters,
                                   bool save, const char* folder = nullptr) {
    if (!filters) return nullptr;
    // BuildFilters takes the preselected filter from the cursor, so the cursor has to move first.
    // This moves it in the caller's own list, even if the user then cancels.
    filters->GotoHead();
    // The empty parentheses zero the buffer; the dialog reads it as the first file name, so it
    // must not hold stray bytes.
    std::unique_ptr<char[]> file(new char[CDialogs::fileBufferSize]());
    if (!runFileDialog(owner, title, filters, file.get(), CDialogs::fileBufferSize, save, folder)) {
        return nullptr;
    }
    return file;
}

TPtr<CStrList> oneFilter(const char* filter) {
    TPtr<CStrList> list = new CStrList;
    list->StrInsert(filter ? filter : "", atTail);
    return list;
}

gui::LOGFONT logFontOf(const CRecord& font) {
    gui::LOGFONT look{};
    const std::string face = font.GetField(1);
    // copy writes no ending zero; the zeroed structure and the limit of one below the array's size
    // leave one in place.
    face.copy(look.lfFaceName, gui::LF_FACESIZE - 1);
    look.lfWeight = gui::FW_NORMAL;
    look.lfWidth = int16_t(font.GetLongField(3));
    // A negative lfHeight asks for a character height, a positive one for a cell height, so a
    // field of 12 becomes -12.
    look.lfHeight = -int32_t(int16_t(font.GetLongField(4)));
    const auto style = uint32_t(font.GetLongField(2));
    if (style & styleBold) look.lfWeight = gui::FW_BOLD;
    if (style & styleItalic) look.lfItalic = 1;
    if (style & styleUnderline) look.lfUnderline = 1;
    return look;
}

// Semi-bold and heavier faces are not bold: only the weight of bold itself is.
void putLogFont(CRecord& font, const gui::LOGFONT& look) {
    uint32_t style = look.lfWeight == gui::FW_BOLD ? styleBold : 0;
    if (look.lfItalic) style |= styleItalic;
    if (look.lfUnderline) style |= styleUnderline;
    // strnlen stops at the array's end, so a face that fills it without an ending zero is still
    // read within bounds.
    font.PutField(1,
                  std::string(look.lfFaceName, strnlen(look.lfFaceName, gui::LF_FACESIZE)).c_str());
    font.PutField(2, int32_t(style));
    font.PutField(3, look.lfWidth);
    // Undoes the sign change of logFontOf, so that -12 goes back into the record as 12.
    font.PutField(4, -look.lfHeight);
}

// The font dialog from the font given; the font made from the choice, null after Cancel or
// when it cannot be made. A fresh record becomes four empty fields once the dialog chose.
gui::HFONT chooseFont(CWindow* owner, gui::LOGFONT look, CRecord& font, bool fresh) {
    gui::CHOOSEFONT dialog;
    dialog.hwndOwner = ownerWindow(owner);
    dialog.lpLogFont = &look;
    dialog.Flags = fontFlags;
    dialog.lpfnHook = &CDialogs::centerHook;
    // The dialog has worked only on the by-value look so far, so leaving here keeps the record
    // untouched.
    if (!gui::ChooseFont(&dialog)) return nullptr;
    // Comes before the font is made: if CreateFontIndirect fails, a fresh record is left with four
    // empty fields, while a named one keeps its old contents.
    if (fresh) font.NewRecord(int16_t(4), ",");
    const gui::HFONT made = gui::CreateFontIndirect(&look);
    if (made) putLogFont(font, look);
    return made;
}

}  // namespace

CDialogs::CDialogs() { SetTypeCode(kType); }

CDialogs::FilterText CDialogs::BuildFilters(TPtr<CStrList> filters) {
    FilterText built;
    if (!filters) return built;
    const int32_t cursor = filters->Where();
    int32_t budget = filterBudget;
    // A field goes in with its ending zero while the budget stays above 0.
    const auto append = [&](const std::string& field) {
        // Counts the field and its zero before storing: "All files {*.*}" takes 16 of the 1022 and
        // "*.*" takes 4, leaving 1002. A field that would bring the budget to exactly 0 is refused
        // too.
        budget -= int32_t(field.size()) + 1;
        if (budget <= 0) return false;
        built.text.append(field).push_back('\0');
        return true;
    };
    int32_t position = 0;
    for (CItem* item = filters->HeadRaw(); item; item = item->NextRaw()) {
        ++position;
        const CRecord line(static_cast<CStrItem*>(item)->GetStringPtr());
        if (!append(line.GetField(1)) || !append(line.GetField(2))) break;
        // Reached only when both fields went in, so a filter cut off halfway is never the
        // preselected one.
        if (position == cursor) built.index = uint32_t(position);
    }
    return built;
}

bool CDialogs::getOpenFileName(CWindow* owner, const char* title, TPtr<CStrList> filters,
                               char* file, int16_t size) {
    return runFileDialog(owner, title, filters, file, size, false);
}

bool CDialogs::getSaveFileName(CWindow* owner, const char* title, TPtr<CStrList> filters,
                               char* file, int16_t size) {
    return runFileDialog(owner, title, filters, file, size, true);
}

std::unique_ptr<char[]> CDialogs::GetOpenFileNameA(CWindow* owner, const char* title,
                                                   TPtr<CStrList> filters, const char* folder) {
    return chooseFile(owner, title, filters, false, folder);
}

std::unique_ptr<char[]> CDialogs::GetSaveFileNameA(CWindow* owner, const char* title,
                                                   TPtr<CStrList> filters, const char* folder) {
    return chooseFile(owner, title, filters, true, folder);
}

std::unique_ptr<char[]> CDialogs::GetOpenFileNameA(CWindow* owner, const char* title,
                                                   const char* filter) {
    return chooseFile(owner, title, oneFilter(filter), false);
}

std::unique_ptr<char[]> CDialogs::GetSaveFileNameA(CWindow* owner, const char* title,
                                                   const char* filter) {
    return chooseFile(owner, title, oneFilter(filter), true);
}

gui::HFONT CDialogs::GetFontFromUser(CWindow* owner, TPtr<CRecord> font) {
    if (!font) return nullptr;
    return chooseFont(owner, gui::LOGFONT{}, *font, true);
}

gui::HFONT CDialogs::GetNamedFontFromUser(CWindow* owner, TPtr<CRecord> font) {
    // The choice is written into fields 1 to 4 without a NewRecord on this path, so the record
    // must already have them.
    if (!font || font->Number() != 4) return nullptr;
    return chooseFont(owner, logFontOf(*font), *font, false);
}

void CDialogs::GetColorFromUser(CWindow* owner, TPtr<CColor> color) {
    if (!color) return;
    gui::CHOOSECOLOR dialog;
    dialog.hwndOwner = ownerWindow(owner);
    // CC_RGBINIT makes the dialog start from this value; the same member then carries the choice
    // back.
    dialog.rgbResult = color->GetColor();
    dialog.lpCustColors = customColors.data();
    dialog.Flags = colorFlags;
    dialog.lpfnHook = &CDialogs::centerHook;
    if (gui::ChooseColor(&dialog)) color->SetColor(dialog.rgbResult);
}

gui::COLORREF CDialogs::CustomColor(int32_t slot) const {
    return slot >= 0 && size_t(slot) < customColors.size() ? customColors[size_t(slot)] : 0;
}

uintptr_t CDialogs::centerHook(gui::HWND dialog, uint32_t message, gui::WPARAM, gui::LPARAM) {
    if (message != gui::WM_INITDIALOG) return 0;
    gui::RECT outer{};
    gui::GetWindowRect(dialog, &outer);
    const int32_t wide = outer.right - outer.left;
    const int32_t high = outer.bottom - outer.top;
    // Adding 4 and clearing the low three bits rounds to the nearest multiple of 8: on a screen
    // 1024 wide, a dialog 425 wide gives 299, then 303, then 296.
    const int32_t x = ((gui::GetSystemMetrics(gui::SM_CXSCREEN) - wide) / 2 + 4) & ~7;
    const int32_t y = (gui::GetSystemMetrics(gui::SM_CYSCREEN) - high) / 2;
    // SWP_NOSIZE and SWP_NOZORDER make the call ignore the zero size and the 0 passed as the
    // window to insert after.
    gui::SetWindowPos(dialog, 0, x, y, 0, 0,
                      gui::SWP_NOSIZE | gui::SWP_NOZORDER | gui::SWP_NOREDRAW);
    return 1;
}
