/*
 * Runs the open and save dialogs on top of a FileChooser, which holds the folder, its entries, the
 * filter and the outcome, while the box only shows these and passes input on. runFileDialog checks
 * the request, makes the chooser and the box, and then either feeds in queued answers or lets the
 * user work the box. Both ways succeed once FileChooser::Enter accepts a name, which is then
 * copied back to the caller. Rows of the list stand for chooser entries by index, so a change of
 * folder or filter has to be followed by fill().
 */
#include <cstring>
#include <vector>

#include "platform/gui/commdlgdata.h"
#include "platform/gui/controls.h"
#include "platform/gui/message.h"
#include "platform/gui/window.h"
#include "platform/os/debugout.h"

namespace gui {

namespace {

constexpr int32_t fileFolderId = 1088;
constexpr int32_t fileNameId = 1152;
constexpr int32_t fileListId = 1120;
constexpr int32_t fileTypesId = 1136;

// The file dialog drawn: the folder shown, the name field, the folder's entries and the filters.
class FileDialogBox : public detail::CommonDialogBox {
public:
    FileDialogBox(detail::FileChooser& chooser, const char* title)
        : chooser_(chooser), title_(title) {}

private:
    // Filters are added in the chooser's order, so a row number in this list can be handed to
    // UseFilter as it is.
    void Init() override {
        for (const detail::FileFilter& filter : chooser_.Filters()) {
            SendMessage(Item(fileTypesId), LB_ADDSTRING, 0, LPARAM(filter.description.c_str()));
        }
        SendMessage(Item(fileTypesId), LB_SETCURSEL, chooser_.FilterInUse(), 0);
        SetWindowText(Item(fileNameId), chooser_.FirstName().c_str());
        fill();
    }

    bool Command(int32_t id, uint32_t code) override {
        if (id == fileListId && code == LBN_SELCHANGE) {
            // Selecting a folder leaves the name field alone, so a name already typed survives
            // browsing.
            if (const detail::FileEntry* entry = selected(); entry && !entry->folder) {
                SetWindowText(Item(fileNameId), entry->name.c_str());
            }
        } else if (id == fileListId && code == LBN_DBLCLK) {
            if (const detail::FileEntry* entry = selected()) enter(entry->name, entry->folder);
        } else if (id == fileTypesId && code == LBN_SELCHANGE) {
            const LRESULT index = SendMessage(Item(fileTypesId), LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL is negative when no row is selected, and that must not be cast to
            // size_t.
            if (index >= 0) chooser_.UseFilter(size_t(index));
            fill();
        } else if (id == IDOK) {
            const detail::FileEntry* entry = selected();
            // Return opens the selected folder only while the list has the focus. Anywhere else
            // the name field counts, even if a folder is still selected in the list.
            if (GetFocus() == Item(fileListId) && entry && entry->folder) {
                enter(entry->name, true);
            } else {
                enter(nameTyped(), false);
            }
        } else {
            // Other commands, Cancel among them, are reported as not handled here.
            return false;
        }
        return true;
    }

    void Paint(HDC dc) override {
        detail::CommonDialogLabel(dc, 10, 12, "Look in:");
        detail::CommonDialogLabel(dc, 10, 42, "File name:");
        detail::CommonDialogLabel(dc, 10, 214, "Files of type:");
    }

    std::string nameTyped() const {
        const HWND field = Item(fileNameId);
        // The buffer has one byte more than the text for the closing zero, and the resize removes
        // it again: "a.txt" takes 6 bytes and ends as 5.
        std::string text(size_t(GetWindowTextLength(field)) + 1, '\0');
        text.resize(size_t(GetWindowText(field, text.data(), int32_t(text.size()))));
        return text;
    }

    // Points into the chooser's entries, so it must not be kept across a change of folder or
    // filter. Null when no row is selected.
    const detail::FileEntry* selected() const {
        const LRESULT index = SendMessage(Item(fileListId), LB_GETCURSEL, 0, 0);
        const auto& entries = chooser_.Entries();
        return index >= 0 && size_t(index) < entries.size() ? &entries[size_t(index)] : nullptr;
    }

    // Return on a name or a folder: a choice ends the dialog; else the list follows the folder
    // or the pattern, and a refusal is shown.
    void enter(const std::string& typed, bool folder) {
        // Copied to tell afterwards whether the folder changed. The typed argument may refer to a
        // name inside the chooser's entries, so it is not read again after Open or Enter.
        const std::string before = chooser_.Folder();
        if (folder) {
            chooser_.Open(typed);
        } else if (chooser_.Enter(typed)) {
            End(true);
            return;
        }
        if (!chooser_.Message().empty()) {
            detail::CommonDialogMessage(Handle(), chooser_.Message(), title_);
        }
        // The name is cleared only on arrival in another folder; after a refusal it stays, ready
        // to be corrected.
        if (chooser_.Folder() != before) SetWindowText(Item(fileNameId), "");
        fill();
    }

    void fill() {
        const HWND list = Item(fileListId);
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        for (const detail::FileEntry& entry : chooser_.Entries()) {
            // The slash is for display only: selected() goes by row and returns the entry with its
            // plain name.
            const std::string shown = entry.folder ? entry.name + "/" : entry.name;
            SendMessage(list, LB_ADDSTRING, 0, LPARAM(shown.c_str()));
        }
        SetWindowText(Item(fileFolderId), chooser_.Folder().c_str());
    }

    // Held by reference, so the chooser has to outlive the box; runFileDialog declares it first
    // for that reason.
    detail::FileChooser& chooser_;
    const char* title_;
};

constexpr uint32_t fileListStyle = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY;

// The controls in their tab order: the name field first, where the focus starts.
DialogTemplate fileDialogLayout(const char* title, bool save) {
    // The template returned below points at these items, so they are static. Save mode changes the
    // item at index 3, the Open button, and depends on this order.
    static const DialogItem openItems[] = {
        {EDIT_CLASS, "", WS_TABSTOP | ES_AUTOHSCROLL, 90, 38, 250, 22, fileNameId},
        {LISTBOX_CLASS, "", fileListStyle, 10, 68, 330, 140, fileListId},
        {LISTBOX_CLASS, "", fileListStyle, 10, 234, 330, 62, fileTypesId},
        {BUTTON_CLASS, "Open", WS_TABSTOP | BS_DEFPUSHBUTTON, 350, 37, 80, 24, IDOK},
        {BUTTON_CLASS, "Cancel", WS_TABSTOP, 350, 67, 80, 24, IDCANCEL},
        {EDIT_CLASS, "", ES_READONLY | ES_AUTOHSCROLL, 90, 8, 340, 22, fileFolderId},
    };
    static DialogItem saveItems[std::size(openItems)];
    // The initializer of a local static runs once, even with several threads, so the copy and the
    // new button text are in place before saveItems is handed out.
    static const bool copied = [] {
        std::copy(std::begin(openItems), std::end(openItems), saveItems);
        saveItems[3].text = "Save";
        return true;
    }();
    (void)copied;
    return {title, 440, 304, save ? saveItems : openItems, int32_t(std::size(openItems))};
}

// The dialog without a user: the queued names one after another, the first already taken.
bool fileDialogAnswered(detail::FileChooser& chooser, HWND dialog, const char* title,
                        std::optional<detail::CommonAnswer> answer) {
    // A refused name leads to the next queued answer. A cancel or an empty queue ends the loop as
    // cancelled, so it cannot wait for a user.
    for (;; answer = detail::TakeCommonAnswer(CommonDialog::File)) {
        if (!answer || answer->cancel) return false;
        if (chooser.Enter(answer->typed)) return true;
        if (!chooser.Message().empty())
            detail::CommonDialogMessage(dialog, chooser.Message(), title);
    }
}

bool runFileDialog(OPENFILENAME* dialog, bool save) {
    detail::SetCommDlgError(0);
    if (!dialog || !dialog->lpstrFile || dialog->nMaxFile == 0) {
        detail::SetCommDlgError(CDERR_INITIALIZATION);
        return false;
    }
    // The buffer also brings in the starting name, so it must contain a closing zero within
    // nMaxFile bytes.
    if (!std::memchr(dialog->lpstrFile, 0, dialog->nMaxFile)) {
        detail::SetCommDlgError(FNERR_INVALIDFILENAME);
        return false;
    }
    if (!detail::HookReady(dialog->Flags, OFN_ENABLEHOOK, dialog->lpfnHook)) return false;
    detail::FileChooser chooser(*dialog, save);
    const char* title = dialog->lpstrTitle ? dialog->lpstrTitle : save ? "Save As" : "Open";
    const LPCCHOOKPROC hook = dialog->Flags & OFN_ENABLEHOOK ? dialog->lpfnHook : nullptr;
    FileDialogBox box(chooser, title);
    if (!box.Make(dialog->hwndOwner, fileDialogLayout(title, save), hook, LPARAM(dialog))) {
        return false;
    }
    // The chooser can have a message right after construction; it waits until the box exists to
    // own it.
    if (!chooser.Message().empty()) {
        detail::CommonDialogMessage(box.Handle(), chooser.Message(), title);
    }
    // Taken only after Make, so an answered dialog has gone through the same creation, hook
    // included, as one shown to a user.
    std::optional<detail::CommonAnswer> answer = detail::TakeCommonAnswer(CommonDialog::File);
    const bool chosen = answer || !DialogsRunForReal()
                            ? fileDialogAnswered(chooser, box.Handle(), title, std::move(answer))
                            : box.Run();
    if (!chosen) return false;
    os::DebugOutput(("File dialog: " + chooser.Chosen() + "\n").c_str());
    if (!detail::ReturnFileName(*dialog, chooser.Chosen())) return false;
    // The caller's filter index counts from 1, the chooser's from 0. It is written only after the
    // name was returned successfully.
    dialog->nFilterIndex = uint32_t(chooser.FilterInUse() + 1);
    return true;
}

}  // namespace

bool GetOpenFileName(OPENFILENAME* dialog) { return runFileDialog(dialog, false); }

bool GetSaveFileName(OPENFILENAME* dialog) { return runFileDialog(dialog, true); }

}  // namespace gui
