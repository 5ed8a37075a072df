// CDialogs: the common dialogs the system uses, over the layer's: a file to open or to save
// under a list of file-type filters, a font into a four-field font record, and a colour. It
// keeps no state (callers make one on the spot); every dialog is modal over the optional owner
// window and is centred on the screen.
//
// File-type filters are a string list of delimited records: field 1 the description, field 2
// the patterns ("|All files {*.*}|*.*"); the line at the list's cursor is the filter shown
// first. A font record has the delimiter "," and four fields: face, style bits (1 bold,
// 2 italic, 4 underline), character width (0: the default) and character height in pixels.
//
// Cancel, or a dialog that failed, answers false or null and leaves the buffer, the record and
// the colour as they were; gui::CommDlgExtendedError() tells a failure (non-zero) from Cancel.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/atom.h"
#include "base/core/ptr.h"
#include "base/core/record.h"
#include "base/core/strlist.h"
#include "platform/gui/gdi.h"
#include "platform/gui/types.h"
#include "window/system/graphics/color.h"
#include "window/system/typecodes.h"

class CWindow;

class CDialogs : public CAtom {
    TL_TYPE(Dialogs, CAtom)
public:
    // The most characters of the filter text handed to a file dialog, the ending zeros apart.
    static constexpr int32_t filterBudget = 1022;
    // The file buffer of the forms that answer a new text.
    static constexpr int16_t fileBufferSize = 1024;

    CDialogs();

    // Runs the Open dialog with the title and filters; the file buffer (size bytes with the
    // ending zero) holds the first name and receives the chosen path. The file must exist.
    bool getOpenFileName(CWindow* owner, const char* title, TPtr<CStrList> filters, char* file,
                         int16_t size);
    // The same with the Save dialog: the file need not exist, and no overwrite question is
    // asked.
    bool getSaveFileName(CWindow* owner, const char* title, TPtr<CStrList> filters, char* file,
                         int16_t size);
    // The first filter is shown first (the list's cursor goes to its head); the chosen path,
    // null after Cancel or for a missing list. A folder given is where the dialog starts
    // (else the working folder); the working folder itself never changes.
    std::unique_ptr<char[]> GetOpenFileNameA(CWindow* owner, const char* title,
                                             TPtr<CStrList> filters, const char* folder = nullptr);
    std::unique_ptr<char[]> GetSaveFileNameA(CWindow* owner, const char* title,
                                             TPtr<CStrList> filters, const char* folder = nullptr);
    // The same with one filter record.
    std::unique_ptr<char[]> GetOpenFileNameA(CWindow* owner, const char* title, const char* filter);
    std::unique_ptr<char[]> GetSaveFileNameA(CWindow* owner, const char* title, const char* filter);

    // The font dialog from no font; the record becomes four empty fields and, once a font is
    // chosen and made, the choice. The font made, which the caller deletes; null otherwise.
    gui::HFONT GetFontFromUser(CWindow* owner, TPtr<CRecord> font);
    // The font dialog from the font of the record, which must have four fields; the choice is
    // written back into it. A face longer than 30 bytes starts the dialog from its first 30.
    gui::HFONT GetNamedFontFromUser(CWindow* owner, TPtr<CRecord> font);
    // The colour dialog from the colour's RGB value (a system colour's current one) and the
    // process's custom colours, which keep what the user defines. A choice becomes the colour's
    // plain RGB value; after Cancel the colour is left as it was.
    void GetColorFromUser(CWindow* owner, TPtr<CColor> color);
    // The custom colour the next colour dialog shows in the slot (0-15); 0 for another slot.
    gui::COLORREF CustomColor(int32_t slot) const;

    // The filter text of a list for the file dialogs (pairs of zero-ended texts), cut at the
    // first field that passes the budget, and the 1-based number of the filter at the list's
    // cursor (0 when that line is not in the text).
    struct FilterText {
        std::string text;
        uint32_t index = 0;
    };
    static FilterText BuildFilters(TPtr<CStrList> filters);

    // The hook of every dialog: on its initialisation it moves the dialog to the middle of the
    // screen, left edge on a multiple of 8.
    static uintptr_t centerHook(gui::HWND dialog, uint32_t message, gui::WPARAM wParam,
                                gui::LPARAM lParam);
};
