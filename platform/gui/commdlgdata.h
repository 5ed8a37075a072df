// What the common dialogs show and decide, apart from their windows: the file dialog's filters,
// folder listing and handling of a typed name; the installed font faces; the queued answers of
// tests and the thread's dialog error. The drawn dialogs and the headless ones share these.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/commdlg.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"

namespace gui::detail {

// One filter of a file dialog: its description and its patterns, split at ";".
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
};

// The pairs of a filter list (see OPENFILENAME); null gives none.
std::vector<FileFilter> ParseFileFilters(const char* filter);
// Whether the name matches one of the patterns ("*" and "?" as the shell has them, letters of
// either case alike; "*.*" is every name). No patterns: every name.
bool MatchesFileFilter(std::string_view name, const std::vector<std::string>& patterns);

struct FileEntry {
    // The name's bytes as the folder holds them.
    std::string name;
    bool folder = false;
};

// The state of one file dialog: the folder shown, its entries under the filter in use, and
// what Return does with a typed name. The process's working folder is read, never changed.
class FileChooser {
public:
    FileChooser(const OPENFILENAME& dialog, bool save);

    const std::string& Folder() const { return folder_; }
    // Folders first (".." unless at the root), then the files the filter lets through, each in
    // byte order. Names beginning with "." are left out.
    const std::vector<FileEntry>& Entries() const { return entries_; }
    const std::vector<FileFilter>& Filters() const { return filters_; }
    // From 0.
    size_t FilterInUse() const { return filter_; }
    void UseFilter(size_t index);
    // The name the dialog starts with in its name field.
    const std::string& FirstName() const { return firstName_; }

    // Return with the typed text: a folder is entered, a pattern becomes the filter, a name
    // that passes the flags' checks is chosen (true, Chosen()). Else false, with a text for
    // the user in Message() when something was refused or could not be read.
    bool Enter(std::string_view typed);
    // Enters the folder (relative: in the one shown); false with Message() when it cannot be
    // listed, which leaves it shown with no entries.
    bool Open(std::string_view folder);
    const std::string& Chosen() const { return chosen_; }
    const std::string& Message() const { return message_; }

private:
    void list();
    std::string resolve(std::string_view typed) const;

    std::vector<FileFilter> filters_;
    size_t filter_ = 0;
    // A pattern typed in place of a name, used over the filter's until another filter is taken.
    std::vector<std::string> typedPatterns_;
    std::string folder_;
    std::vector<FileEntry> entries_;
    std::string firstName_;
    std::string defaultExtension_;
    uint32_t flags_;
    bool save_;
    std::string chosen_;
    std::string message_;
};

// Copies the chosen path into the caller's buffer; false with FNERR_BUFFERTOOSMALL set when it
// does not fit.
bool ReturnFileName(OPENFILENAME& dialog, const std::string& path);

// The families of the installed fonts, sorted, each shorter than LF_FACESIZE; scalable outline
// faces only when asked.
std::vector<std::string> ListFontFaces(bool outlineOnly);

// An answer a test queued.
struct CommonAnswer {
    CommonDialog kind = CommonDialog::File;
    bool cancel = false;
    std::string typed;
    LOGFONT font{};
    COLORREF color = 0;
    int32_t customSlot = -1;
};
// The oldest answer queued for the kind.
std::optional<CommonAnswer> TakeCommonAnswer(CommonDialog kind);

void SetCommDlgError(uint32_t error);

// One common dialog's window, gone with the object: a dialog (dialog.h) made hidden from the
// template, whose procedure hands the commands, the painting and the clicks of the dialog's
// face to the object. The hook (null: none) gets WM_INITDIALOG with the record once the controls
// are filled, and then every message of the dialog before the object does.
class CommonDialogBox {
public:
    CommonDialogBox() = default;
    virtual ~CommonDialogBox();
    CommonDialogBox(const CommonDialogBox&) = delete;
    CommonDialogBox& operator=(const CommonDialogBox&) = delete;

    // False (CDERR_DIALOGFAILURE set) when the dialog could not be made.
    bool Make(HWND owner, const DialogTemplate& layout, LPCCHOOKPROC hook, LPARAM record);
    // Runs the dialog's loop; true when it ended with a choice.
    bool Run();
    HWND Handle() const { return handle_; }

protected:
    // Fills the controls.
    virtual void Init() {}
    // A control's command; IDCANCEL ends the dialog unless taken here.
    virtual bool Command(int32_t id, uint32_t code) = 0;
    // Draws what the controls do not (labels, colour swatches) over the dialog's face.
    virtual void Paint(HDC) {}
    // A press of the left button on the face, in client coordinates.
    virtual void Press(POINT) {}
    void End(bool chosen);
    HWND Item(int32_t id) const;

private:
    static bool procedure(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam);
    bool take(uint32_t message, WPARAM wParam, LPARAM lParam);
    void paintFace();

    HWND handle_ = 0;
    LPCCHOOKPROC hook_ = nullptr;
    LPARAM record_ = 0;
};

// The print dialog drawn: "PDF file" first, then the CUPS queues once listed (ListPrintQueues,
// print.h: lpstat runs only for a dialog that runs for real).
class PrintDialogBox : public CommonDialogBox {
public:
    static DialogTemplate Layout();
    void ListQueues();
    // The queue chosen; empty: the PDF file.
    std::string Queue() const;

private:
    bool Command(int32_t id, uint32_t code) override;
    void Paint(HDC dc) override;

    std::vector<std::string> queues_;
};

// Draws a label in the dialog font's colour at the point.
void CommonDialogLabel(HDC dc, int32_t x, int32_t y, const char* text);

// Shows a refusal or a failure to read to the user, over the dialog.
void CommonDialogMessage(HWND dialog, const std::string& text, const char* title);

// Checks the hook flag against the hook given; false with CDERR_NOHOOK when it is missing.
bool HookReady(uint32_t flags, uint32_t hookFlag, LPCCHOOKPROC hook);

}  // namespace gui::detail
