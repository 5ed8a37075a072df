// The editor's block files, printing (and where it went) and the questions it asks the user.
#include <cstdio>

#include "base/core/file.h"
#include "window/editing/editor.h"
#include "window/system/controls/accept.h"
#include "window/system/controls/control.h"
#include "window/system/controls/dialog.h"
#include "window/system/controls/dialogs.h"
#include "window/system/events/codes.h"
#include "window/system/graphics/printer.h"
#include "window/system/windows/app.h"
#include "window/system/windows/window.h"

namespace {

// Reads a file into the text, writes the marked block out, and prints the block or the whole list,
// with boxes for the questions and results. A file command gets its name from getFileName, where
// an empty name ends the command, and keeps it in fileName_. Writing and printing the block both
// call cutMarks first and then take each marked line through blockPart. Both print commands get a
// printer from newPrinter, open it, write until a line is refused, close it and let tellPrinted
// report from its destination.
constexpr const char* editorTextFilter = "|Text file {*.txt}|*.txt";
constexpr const char* editorAllFilter = "|All files {*.*}|*.*";
constexpr uint32_t editorExistsBox = 0x20000001;
constexpr uint32_t editorVerifyBox = 0x01000001;
constexpr uint32_t editorOkBox = 0x00400001;

// Formats in two passes: the first measures, the second writes. For "Can't find %s" and "a.txt" n
// is 16, the buffer gets 17 bytes because snprintf also writes a terminator, and the last resize
// drops that byte. The format must hold exactly one %s and no other conversion.
std::string editorFormat(const char* format, const std::string& name) {
    const int n = std::snprintf(nullptr, 0, format, name.c_str());
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, name.c_str());
    text.resize(size_t(n));
    return text;
}

}  // namespace

// Zero attributes choose the constructor without them, which leaves the box its default style.
void CEditor::message(const char* title, const std::string& text, uint32_t attributes) {
    TPtr<CMessageBox> box = attributes ? new CMessageBox(title, text.c_str(), attributes)
                                       : new CMessageBox(title, text.c_str());
    box->Run();
}

std::string CEditor::getFileName(bool open, const char* title, const char* filter) {
    TPtr<CStrList> filters = new CStrList();
    filters->StrInsert(filter, atTail);
    filters->StrInsert(editorAllFilter, atTail);
    CDialogs dialogs;
    std::unique_ptr<char[]> name = open ? dialogs.GetOpenFileNameA(owner_, title, filters)
                                        : dialogs.GetSaveFileNameA(owner_, title, filters);
    // A null name from the dialog becomes an empty string, which the callers take as the signal to
    // stop.
    return name ? std::string(name.get()) : std::string();
}

// Block files.

void CEditor::readBlock() {
    const std::string name = getFileName(true, "Read block from file", editorTextFilter);
    if (name.empty()) return;
    fileName_ = name;
    CFile file(fileName_.c_str());
    if (!file.Exists()) {
        message("Reading Block", editorFormat("Can't find %s", fileName_), 0);
        return;
    }
    blockCopied_ = true;
    loadBlock(fileName_.c_str());
}

// The file's lines go in at the cursor and become the block. Lines longer than a line can be
// come in pieces of the longest line.
bool CEditor::loadBlock(const char* name) {
    // Loading into a list of its own keeps the text untouched when the load fails; an empty file
    // also changes nothing but counts as success.
    TPtr<CStrList> added = new CStrList();
    if (!added->Load(name)) {
        SetError(added->Error());
        return false;
    }
    if (added->IsEmpty()) return true;
    return spliceLines(added);
}

void CEditor::writeBlock() {
    if (!cutMarks()) return;
    const std::string name = getFileName(false, "Write block to file", editorTextFilter);
    if (name.empty()) return;
    fileName_ = name;
    CFile file(fileName_.c_str());
    bool opened = false;
    if (file.Exists()) {
        const uint32_t answer = askReplaceOrAppend(fileName_.c_str());
        if (answer == WDE_CANCEL) return;
        // Append answers WDE_YES and Replace WDE_OK in askReplaceOrAppend, so these tests must
        // change together with its buttons.
        opened = answer == WDE_YES ? file.OpenAppend() : file.OpenOutput();
    } else {
        opened = file.OpenOutput();
    }
    const bool written = opened && storeBlock(file);
    // Close depends on opened alone, so the file is closed after a failed write too, and a failed
    // close is reported like a failed write.
    const bool closed = opened && file.Close();
    if (!written || !closed) {
        message("Writing Block", editorFormat("Can't write %s", fileName_), editorOkBox);
    }
}

bool CEditor::storeBlock(CFile& file) {
    for (int32_t n = blkBegLine_; n <= blkEndLine_; ++n) {
        if (!file.WriteString(blockPart(n).c_str())) return false;
    }
    return true;
}

// A box with the three answers to an existing file.
uint32_t CEditor::askReplaceOrAppend(const char* name) {
    TPtr<CMessageBox> box =
        new CMessageBox("Writing Block", editorFormat("%s exists.", name).c_str(), editorExistsBox);
    TPtr<CRect> place = new CRect(-8, -8, 0, 0);
    TPtr<CButton> previous;
    const auto add = [&](const char* caption, uint32_t attributes, uint32_t code) {
        TPtr<CButton> button = new CButton(box.Ptr(), place, attributes, caption, code, 0);
        // Each button after the first is placed relative to the one before it, so the order of the
        // add calls sets the layout.
        if (previous) button->SetRelative(TPtr<CWindow>(previous.Ptr()));
        previous = button;
    };
    add("Cancel", WDW_RELATIVE, WDE_CANCEL);
    add("Append", WDW_SAMETOP, WDE_YES);
    add("Replace", WDW_SAMETOP | WDW_DEFBUTTON, WDE_OK);
    return uint32_t(box->Run());
}

bool CEditor::verifyOverwrite(const char* name) {
    TPtr<CMessageBox> box = new CMessageBox(
        "Verify Overwrite", editorFormat("Do you want to overwrite %s?", name).c_str(),
        editorVerifyBox);
    // Any answer other than WDE_YES counts as a refusal.
    return uint32_t(box->Run()) == WDE_YES;
}

// Printing.

TPtr<CPrinter> CEditor::newPrinter(const char* progress) {
    TPtr<CPrinter> printer = new CPrinter(owner_ ? owner_->GetWindowPtr() : 0, progress);
    // A cancelled printer comes back as a null pointer, and both print commands then end without a
    // message.
    if (printer->Cancelled()) return TPtr<CPrinter>();
    printer->SetTitle(title_.c_str());
    return printer;
}

void CEditor::tellPrinted(const char* title, const CPrinter& printer) {
    const CPrinter::aDestination& to = printer.Destination();
    // Without a file name there is nothing to report. Otherwise an empty queue means the output
    // went to a file alone, and done picks the wording for success or failure.
    if (to.file.empty()) return;
    std::string text;
    if (to.queue.empty()) {
        text = to.done ? "Printed to " + to.file : "Could not write " + to.file;
    } else {
        text = to.done ? "Sent to the printer " + to.queue + " (and kept as " + to.file + ")"
                       : "The printer " + to.queue + " did not take " + to.file;
    }
    message(title, text, editorOkBox);
}

void CEditor::printBlock() {
    if (!cutMarks()) {
        message("Print Block", "No marked block to print", editorOkBox);
        return;
    }
    TPtr<CPrinter> printer = newPrinter("Printing the marked block");
    if (!printer) return;
    if (!printer->Open(new CStrList(), new CStrList(),
                       owner_ ? owner_->GetFont() : TPtr<CFont>())) {
        message("Print Block", "Could not open the printer", editorOkBox);
        return;
    }
    for (int32_t n = blkBegLine_; n <= blkEndLine_; ++n) {
        // A refused line ends the loop, but the printer is still closed and the outcome still
        // reported.
        if (!printer->WriteString(blockPart(n).c_str())) break;
    }
    printer->Close();
    tellPrinted("Print Block", *printer);
}

// Every display line is a printed line; wrapped text is wrapped at the page's width.
void CEditor::printList() {
    TPtr<CPrinter> printer = newPrinter("Printing the list");
    if (!printer) return;
    if (!printer->Open(new CStrList(), new CStrList(),
                       owner_ ? owner_->GetFont() : TPtr<CFont>())) {
        message("Print", "Could not open the printer", editorOkBox);
        return;
    }
    const bool wrapped = text_->GetWrap();
    const int32_t wide = text_->GetWide();
    // Wrapped text takes the printer's width for the loop. This comes after the last early return,
    // so each path that changes the width also reaches the line that restores it.
    if (wrapped) text_->SetWide(printer->Wide());
    for (bool more = text_->GotoHead(); more; more = text_->GotoNext()) {
        if (!printer->WriteString(text_->StrItem().c_str())) break;
    }
    if (wrapped) text_->SetWide(wide);
    printer->Close();
    tellPrinted("Print", *printer);
}

TPtr<CAcceptDialog> CEditor::newDialog() {
    CReceiver* parent = owner_ ? static_cast<CReceiver*>(owner_) : CApplication::App();
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(parent);
    dialog->SetRecall(kRecallKey);
    return dialog;
}

bool CEditor::askLineNumber(std::string& value) {
    TPtr<CAcceptDialog> dialog = newDialog();
    // The entry captioned "Line number" is read back below as "Line"; change the two strings
    // together. The caller's value is set only once both the dialog and the reading have
    // succeeded.
    dialog->SetEntry("Line number", "", "N", 16, true);
    if (!dialog->Accept("Go to Line")) return false;
    char buffer[512] = {};
    if (!dialog->GetAcceptValue("Line", buffer, int16_t(sizeof buffer))) return false;
    value = buffer;
    return true;
}
