/*
 * Turns a list of field descriptions into a modal form and carries the answers back into the same
 * list. SetEntry appends the descriptions; Accept checks them, gives them rows, then columns,
 * builds their windows, runs the dialog and reads the windows back. The list is the shared state:
 * its order sets the rows and decides which entry a lookup by name meets first. Lookups read the
 * entries, not the windows, so they see what the user typed only after the read-back. The pointers
 * to the active field and the Browse button hold only while the windows exist.
 */
#include "window/system/controls/accept.h"

#include <algorithm>
#include <cstring>

#include "base/config/prefs.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "window/editing/editwin.h"
#include "window/system/controls/checkbox.h"
#include "window/system/controls/control.h"
#include "window/system/controls/dialogs.h"
#include "window/system/windows/simple.h"

namespace {

// What a field, a filter or a remembered value holds at most.
constexpr size_t acceptLongest = 1023;
// Limit for the size of an entry; the constructor clamps to it, while the byte limit above is
// applied to texts by acceptCut.
constexpr int16_t acceptMostSize = 1023;
// An edit field is as wide as this many characters at most.
constexpr int16_t acceptWidestField = 52;
// Also the top of the first row and the left edge of labels, boxes and groups.
constexpr int32_t acceptMargin = 8;
constexpr int32_t acceptGap = 16;
// Two default buttons and their margins.
constexpr int32_t acceptNarrowest = 2 * 70 + 24;
// Two fields, description and pattern, so acceptStartFolder finds no folder in it.
constexpr const char* acceptAllFiles = "|All files {*.*}|*.*";
constexpr const char* acceptModifiers = "!~-+";
// buildEdit tests for ~ before the letter, so a masked N or F entry gets this set and not its own.
constexpr uint32_t acceptMasked = WDW_CENTER | WDW_SUNKEN;
constexpr uint32_t acceptNumber = WDW_RIGHT | WDW_SUNKEN;
constexpr uint32_t acceptFile = WDW_VOLUMEMENU | WDW_SUNKEN;
constexpr uint32_t acceptPlain = WDW_SUNKEN;
constexpr uint32_t acceptSunkenBorder = 10;
constexpr const char* acceptGroupLink = "a";

// Cut to at most n bytes, never inside a UTF-8 character.
std::string acceptCut(const char* text, size_t n) {
    // Null becomes an empty text here, so callers need no check of their own.
    std::string s = text ? text : "";
    if (s.size() <= n) return s;
    // With n = 1023 and a three-byte character at bytes 1022 to 1024, byte 1023 is a continuation,
    // so the end steps back to 1022 and the whole character is dropped. The text is longer than n
    // here, so s[end] exists.
    size_t end = n;
    while (end > 0 && IsUtf8Continuation(s[end])) --end;
    s.resize(end);
    return s;
}

bool acceptIsFile(char letter) { return letter == 'F' || letter == 'S'; }
bool acceptIsBox(char letter) { return letter == 'C' || letter == 'R'; }
// Defined by exclusion, so an unknown letter, or the '\0' of an empty type, counts as a plain edit
// field.
bool acceptIsEdit(char letter) { return letter != 'G' && letter != 'H' && !acceptIsBox(letter); }

// The end of the modifiers of an F or S type: the filter starts there.
size_t acceptFilterStart(const std::string& type) {
    // Index 0 is the letter. For "F! -|C files|*.c" the loop passes '!', the blank and '-', and
    // answers 4, where the filter begins. The type must not be empty, or the answer lies beyond
    // its end.
    size_t at = 1;
    while (at < type.size() && (std::strchr(acceptModifiers, type[at]) || IsBlank(type[at]))) {
        ++at;
    }
    return at;
}

// The cast is unchecked: the list, which Entries() also hands out, may hold nothing but CWDesc
// items.
CWDesc* acceptEntry(CItem* item) { return static_cast<CWDesc*>(item); }

// A start folder the file dialog can open; empty when there is none.
std::string acceptStartFolder(CRecord& filter) {
    // A description and a pattern make two fields; a third means that a folder stands in front of
    // them.
    if (filter.Number() <= 2) return std::string();
    std::string folder = Trimmed(filter.GetField(1));
    // Removed before the folder is examined, so the record is left with description and pattern
    // even when the folder is blank or refused.
    filter.DeleteField(1);
    if (folder.empty()) return folder;
    if (GetFileType(folder.c_str()) != ftDir) {
        SysLog::Log('W', "CAcceptDialog: the folder %s cannot be browsed", folder.c_str());
        return std::string();
    }
    return folder;
}

}  // namespace

// The size is clamped, so -5 becomes 0 and 2000 becomes 1023. Only the type letter is upper-cased:
// later tests can compare with capitals alone, while a filter behind the letter keeps its case.
CWDesc::CWDesc(const char* name, const char* value, const char* type, int16_t size, const char* tip,
               bool recall)
    : name_(name ? name : ""),
      value_(acceptCut(value, acceptLongest)),
      type_(Trimmed(type ? type : "")),
      size_(std::clamp<int16_t>(size, 0, acceptMostSize)),
      tip_(tip ? tip : ""),
      recall_(recall) {
    SetTypeCode(kType);
    if (!type_.empty()) type_[0] = AsciiUpper(type_[0]);
}

// For F and S the search must end before the filter, which may hold the same characters: in
// "F|A-B|*.a" the '-' is at 3 but the modifiers end at 1, so the answer is false. A character that
// is not found gives npos, which is never below the end.
bool CWDesc::Has(char modifier) const {
    const size_t end = acceptIsFile(Letter()) ? acceptFilterStart(type_) : type_.size();
    return type_.find(modifier) < end;
}

// The rectangle is empty at first; Accept sets its size once the entries are laid out.
CAcceptDialog::CAcceptDialog(CReceiver* parent)
    : CDialog(parent, new CRect(), WDW_MODAL | WDW_ATCENTER, ""), edits_(new CList) {
    SetTypeCode(kType);
}

CAcceptDialog::~CAcceptDialog() = default;

// Call this before SetEntry: remembered values are fetched as each entry is added, so entries
// already in the list are not filled in afterwards.
void CAcceptDialog::SetRecall(const char* key) { recall_ = new CRecall(key); }

void CAcceptDialog::SetEntry(const char* name, const char* value, const char* type, int16_t size,
                             bool recall) {
    SetEntry(name, value, type, size, "", recall);
}

void CAcceptDialog::SetEntry(const char* name, const char* value, const char* type, int16_t size,
                             const char* tip, bool recall) {
    TPtr<CWDesc> entry = new CWDesc(name, value, type, size, tip, recall);
    // A value given by the caller wins over the remembered one. The latter is cut like any other
    // value, because SetValue itself does not limit the length.
    if (entry->Value().empty() && recall && recall_) {
        entry->SetValue(acceptCut(recall_->Value(entry->Name().c_str()).c_str(), acceptLongest));
    }
    edits_->Insert(TPtr<CItem>(entry.Ptr()), atTail);
}

// A null or empty name is contained in every name and so finds the first entry.
CWDesc* CAcceptDialog::findEntry(const char* name) const {
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        if (acceptEntry(item)->Name().find(name ? name : "") != std::string::npos) {
            return acceptEntry(item);
        }
    }
    return nullptr;
}

// Here a null or empty name finds only an entry without a name. Of several entries with the same
// name the first is answered.
CWDesc* CAcceptDialog::findExactEntry(const char* name) const {
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        if (acceptEntry(item)->Name() == (name ? name : "")) return acceptEntry(item);
    }
    return nullptr;
}

// Compares identity, not type. The null test matters because entries without a window, such as a
// group's end, would otherwise match a null argument.
CWDesc* CAcceptDialog::entryOf(CAtom* window) const {
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        if (window && acceptEntry(item)->GetWindowPtr().Ptr() == window) return acceptEntry(item);
    }
    return nullptr;
}

// Storing happens when a value is fetched, not when Ok is pressed: a value nobody asks for is not
// remembered, and one fetched after Cancel is.
void CAcceptDialog::rememberValue(const CWDesc& entry) {
    if (entry.Recall() && recall_) recall_->Value(entry.Name().c_str(), entry.Value().c_str());
}

bool CAcceptDialog::GetAcceptValue(const char* name, char* buffer, int16_t size) {
    CWDesc* entry = findEntry(name);
    // The terminator needs room too: a value of 9 bytes requires a size of 10. Testing size < 1
    // first keeps a negative size from turning into a huge size_t. A refused call stores nothing
    // in the recall store.
    if (!entry || !buffer || size < 1 || entry->Value().size() >= size_t(size)) return false;
    std::memcpy(buffer, entry->Value().c_str(), entry->Value().size() + 1);
    rememberValue(*entry);
    return true;
}

std::unique_ptr<char[]> CAcceptDialog::GetAcceptValue(const char* name) {
    CWDesc* entry = findEntry(name);
    if (!entry) return nullptr;
    // The caller owns the copy, which stays valid when the entry changes or the dialog is gone.
    std::unique_ptr<char[]> copy(new char[entry->Value().size() + 1]);
    std::memcpy(copy.get(), entry->Value().c_str(), entry->Value().size() + 1);
    rememberValue(*entry);
    return copy;
}

std::unique_ptr<char[]> CAcceptDialog::GetExactValue(const char* name) {
    CWDesc* entry = findExactEntry(name);
    if (!entry) return nullptr;
    std::unique_ptr<char[]> copy(new char[entry->Value().size() + 1]);
    std::memcpy(copy.get(), entry->Value().c_str(), entry->Value().size() + 1);
    rememberValue(*entry);
    return copy;
}

// The pointer leads into the entry's own string: it must not be used after the entry's value is
// set again, as another Accept does, or after the entry is gone.
const char* CAcceptDialog::GetAcceptValuePtr(const char* name) {
    const CWDesc* entry = findEntry(name);
    return entry ? entry->Value().c_str() : nullptr;
}

// Groups hold check boxes and radio buttons only, and at least one entry is given.
bool CAcceptDialog::wellFormed() const {
    if (edits_->IsEmpty()) return false;
    bool inGroup = false;
    // Walks the list with one flag. G, C, H, N passes, while G, C, N fails at N. A second G inside
    // a group fails as well, since G is no box. An H without a group and a group left open at the
    // end are both accepted, and the layout copes with them.
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        const char letter = acceptEntry(item)->Letter();
        if (letter == 'H') {
            inGroup = false;
        } else if (inGroup && !acceptIsBox(letter)) {
            return false;
        } else if (letter == 'G') {
            inGroup = true;
        }
    }
    return true;
}

// Runs the whole cycle in a fixed order: the layout passes fill in the places that build hands to
// the windows, and the dialog's own size is set before calcRects.
bool CAcceptDialog::Accept(const char* title) {
    if (!wellFormed()) {
        SysLog::Log('E', "CAcceptDialog %s: no entries, or a group holding more than boxes",
                    title ? title : "");
        return false;
    }
    // Nothing from an earlier run may remain: makeButtons sets the Browse button only when there
    // is a file entry.
    fDesc_ = nullptr;
    browseButton_ = nullptr;
    SetText(title ? title : "");
    const TPtr<CFont> font = GetFont();
    const int32_t textHigh = font ? font->GetTextHigh() : 0;
    const int32_t high = layOutRows(textHigh);
    const int32_t wide = layOutColumns(textHigh);
    GetPlaceRect()->SetRect(0, 0, wide, high);
    calcRects();
    build();
    const int32_t code = Run();
    // Close reads back too. Whichever comes first lets the windows go, so the other finds none and
    // leaves the values alone.
    readBack();
    return uint32_t(code) == WDE_OK;
}

// Tops and heights, from 8 down; the dialog's height.
int32_t CAcceptDialog::layOutRows(int32_t textHigh) {
    // With a text height of 16 a row is 24. A box at 8 is 16 high and the next entry starts at 32;
    // an edit field at 8 is 24 high and the next starts at 40.
    const int32_t row = textHigh + acceptMargin;
    int32_t y = acceptMargin;
    CWDesc* group = nullptr;
    int32_t members = 0;
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        CWDesc& entry = *acceptEntry(item);
        const char letter = entry.Letter();
        // Members are placed relative to their group, so y stays put while they are counted. With
        // a row of 24 they start at 24, 48 and so on.
        if (group && acceptIsBox(letter)) {
            // Below the group's caption, which the box draws in its top row.
            entry.SetTop(int16_t(row + members * row), int16_t(textHigh));
            ++members;
        } else if (letter == 'G') {
            group = &entry;
            members = 0;
        } else if (letter == 'H') {
            // Only now is the number of members known, and with it the height: two members and a
            // row of 24 give 24 + 48 = 72. An H without an open group changes nothing.
            if (group) {
                group->SetTop(int16_t(y), int16_t(row + members * row));
                y += group->High() + acceptMargin;
            }
            group = nullptr;
        } else if (acceptIsBox(letter)) {
            entry.SetTop(int16_t(y), int16_t(textHigh));
            y += row;
        } else {
            entry.SetTop(int16_t(y), int16_t(row));
            y += textHigh + acceptGap;
        }
    }
    // A group left open ends with the list.
    if (group) {
        group->SetTop(int16_t(y), int16_t(row + members * row));
        y += group->High() + acceptMargin;
    }
    // Leaves room below the last entry for one row of buttons.
    return y + CButton::DefaultButtonSize()->Y() + acceptGap;
}

// Lefts and widths; the dialog's width.
int32_t CAcceptDialog::layOutColumns(int32_t textHigh) {
    const TPtr<CFont> font = GetFont();
    const auto widthOf = [&](const std::string& text) {
        return font ? int32_t(font->GetTextWide(text.c_str(), -1)) : 0;
    };
    // The caption plus one and a half text heights: 60 wide with a text height of 16 gives 84.
    const auto boxWide = [&](const CWDesc& entry) {
        return widthOf(entry.Name()) + textHigh + textHigh / 2;
    };
    // Needs a pass of its own, since the left edge of every edit field depends on the widest
    // label. It is kept in a member because build uses it for the labels, and reset because a
    // second Accept measures again.
    labelWide_ = 0;
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        const CWDesc& entry = *acceptEntry(item);
        if (acceptIsEdit(entry.Letter()) && !entry.Has('!')) {
            labelWide_ = std::max(labelWide_, widthOf(entry.Name()));
        }
    }
    int32_t edits = 0;
    int32_t boxes = 0;
    CWDesc* group = nullptr;
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        CWDesc& entry = *acceptEntry(item);
        const char letter = entry.Letter();
        if (group && acceptIsBox(letter)) {
            entry.SetLeft(acceptMargin, int16_t(boxWide(entry)));
            const int32_t needed = acceptMargin + entry.Wide() + acceptMargin;
            // The group grows to its widest member with a margin on both sides: members of 84 and
            // 100 make it 100, then 116.
            group->SetLeft(acceptMargin, int16_t(std::max<int32_t>(group->Wide(), needed)));
            boxes = std::max<int32_t>(boxes, group->Wide());
        } else if (letter == 'G') {
            group = &entry;
            group->SetLeft(acceptMargin, 0);
        } else if (letter == 'H') {
            group = nullptr;
        } else if (acceptIsBox(letter)) {
            entry.SetLeft(acceptMargin, int16_t(boxWide(entry)));
            boxes = std::max<int32_t>(boxes, entry.Wide());
        } else {
            // Limits only the visible width: an entry of size 200 is drawn 52 characters wide, yet
            // buildEdit still passes 200 to the field.
            const int16_t chars = std::min(entry.Size(), acceptWidestField);
            const std::string sample(size_t(chars), 'x');
            const int32_t wide = font ? font->GetTextWide(sample.c_str(), chars) : 0;
            // Labels start at 8, so a field at label width + 16 stands 8 to the right of them. One
            // labelled entry moves all edit fields into this column, those marked ! included.
            entry.SetLeft(int16_t(labelWide_ ? labelWide_ + acceptGap : acceptMargin),
                          int16_t(wide));
            edits = std::max(edits, wide);
        }
    }
    // With labels of 50 and fields of 200 this is 258 and the dialog 274 wide; the fields end at
    // 50 + 16 + 200 = 266, which leaves a margin of 8. Without labels they run from 8 to 208 in a
    // width of 216.
    const int32_t content = labelWide_ ? labelWide_ + edits + acceptMargin : edits;
    return std::max(std::max(content, boxes) + acceptGap, acceptNarrowest);
}

void CAcceptDialog::build() {
    bool browse = false;
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        CWDesc& entry = *acceptEntry(item);
        const char letter = entry.Letter();
        if (letter == 'G') {
            // The members are built in there, so the loop goes on from the group's end entry. On
            // null the list is exhausted, and the break keeps the loop from stepping on from a
            // null item.
            item = buildGroup(item);
            if (!item) break;
        } else if (letter == 'H') {
            // Reached only by an H that closes no group; the others are handled in buildGroup.
            entry.SetAtomType(iGroupBox);
        } else if (acceptIsBox(letter)) {
            buildBox(entry, this);
        } else {
            buildEdit(entry, labelWide_);
            browse = browse || acceptIsFile(letter);
        }
    }
    // Comes last because only the full pass tells whether a file entry calls for Browse.
    makeButtons(browse);
}

// The group box with its members; the group's end entry (null when the list ends first).
CItem* CAcceptDialog::buildGroup(CItem* start) {
    CWDesc& entry = *acceptEntry(start);
    std::string value = entry.Value();
    std::transform(value.begin(), value.end(), value.begin(), AsciiUpper);
    entry.SetValue(value);
    TPtr<CGroupBox> box =
        new CGroupBox(this, entry.GetPlace(), WDW_SUNKEN, entry.Name().c_str(), acceptGroupLink);
    entry.SetAtomType(iGroupBox);
    entry.SetWindowPtr(TPtr<CWindow>(box.Ptr()));
    if (!entry.Tip().empty()) box->SetToolTip(entry.Tip().c_str());
    CItem* item = start->NextRaw();
    // wellFormed has made sure that everything up to H is a box, so the letter is not tested
    // again. The group box is the parent, which matches the places relative to it from layOutRows.
    for (; item && acceptEntry(item)->Letter() != 'H'; item = item->NextRaw()) {
        buildBox(*acceptEntry(item), box.Ptr());
    }
    if (item) acceptEntry(item)->SetAtomType(iGroupBox);
    return item;
}

void CAcceptDialog::buildBox(CWDesc& entry, CWindow* parent) {
    std::string value = entry.Value();
    // Upper-casing makes the test below ignore case: "true" and "t" check the box, while "False",
    // "1" and an empty value leave it clear.
    std::transform(value.begin(), value.end(), value.begin(), AsciiUpper);
    entry.SetValue(value);
    const uint32_t on = value.starts_with("T") ? WDW_CHECKED : 0;
    TPtr<CCheckBox> box;
    if (entry.Letter() == 'C') {
        box = new CCheckBox(parent, entry.GetPlace(), on, entry.Name().c_str(), "");
    } else {
        box = new CRadioButton(parent, entry.GetPlace(), on, entry.Name().c_str(), "");
    }
    entry.SetAtomType(box->Ima());
    entry.SetWindowPtr(TPtr<CWindow>(box.Ptr()));
    if (!entry.Tip().empty()) box->SetToolTip(entry.Tip().c_str());
}

void CAcceptDialog::buildEdit(CWDesc& entry, int32_t labelWide) {
    const char letter = entry.Letter();
    // A name hidden by ! still serves to look the value up.
    if (!entry.Name().empty() && !entry.Has('!')) {
        new CStaticWindow(this, new CRect(acceptMargin, entry.Top(), labelWide, entry.High()),
                          WDW_RIGHT, entry.Name().c_str());
    }
    uint32_t attributes = acceptPlain;
    if (entry.Has('~')) {
        attributes = acceptMasked;
    } else if (letter == 'N') {
        attributes = acceptNumber;
    } else if (acceptIsFile(letter)) {
        attributes = acceptFile;
    }
    TPtr<CEditWindow> field = new CEditWindow(this, entry.GetPlace(), attributes,
                                              entry.Value().c_str(), entry.Size(), !entry.Has('-'));
    field->SetBorderStyle(acceptSunkenBorder);
    entry.SetAtomType(iEditWindow);
    entry.SetWindowPtr(TPtr<CWindow>(field.Ptr()));
    if (!entry.Tip().empty()) field->SetToolTip(entry.Tip().c_str());
    // File entries always end up with a filter text and others have none; onFieldActivated relies
    // on this to enable Browse.
    if (acceptIsFile(letter)) {
        const std::string filter = Trimmed(entry.Type().substr(acceptFilterStart(entry.Type())));
        entry.SetFilterText(filter.empty() ? acceptAllFiles
                                           : acceptCut(filter.c_str(), acceptLongest));
    }
    if (entry.Has('+')) field->SelectAll();
}

// In a row, left to right: Browse, Ok, Cancel.
void CAcceptDialog::makeButtons(bool browse) {
    // A dialog with WDW_SAMELEFT has its buttons lined up on their left edges instead of their
    // tops.
    const uint32_t stack = (GetAttributes() & WDW_SAMELEFT) ? WDW_SAMELEFT : WDW_SAMETOP;
    const auto add = [&](const char* caption, uint32_t attributes, uint32_t code,
                         CButton* previous) {
        CButton* button = new CButton(this, new CRect(-8, -8, 0, 0), attributes, caption, code);
        if (previous) button->SetRelative(TPtr<CWindow>(previous));
        return button;
    };
    // Created from last to first, because each further button is positioned relative to the one
    // made before it.
    CButton* cancel = add("Cancel", WDW_RELATIVE, WDE_CANCEL, nullptr);
    CButton* ok = add("Ok", stack | WDW_DEFBUTTON, WDE_OK, cancel);
    if (browse) browseButton_ = add("Browse", stack, WDE_BROWSE, ok);
}

// Check boxes and radio buttons give "True" or "False", edit fields their text; the windows
// are let go.
void CAcceptDialog::readBack() {
    for (CItem* item = edits_->HeadRaw(); item; item = item->NextRaw()) {
        CWDesc& entry = *acceptEntry(item);
        const TPtr<CWindow> window = entry.GetWindowPtr();
        // Skips a group's end entry, and every entry when the windows were already read back.
        if (!window) continue;
        // Radio buttons pass through here as well. A group box matches neither branch and keeps
        // its value.
        if (window->Isa(iCheckBox)) {
            entry.SetValue(static_cast<CCheckBox*>(window.Ptr())->GetButton() ? "True" : "False");
        } else if (window->Isa(iEditWindow)) {
            entry.SetValue(acceptCut(window->GetTextPtr(), acceptLongest));
        }
        entry.SetWindowPtr(TPtr<CWindow>());
    }
    // Both refer to the windows just let go; with no active field, OnEvent no longer starts the
    // file dialog.
    fDesc_ = nullptr;
    browseButton_ = nullptr;
}

bool CAcceptDialog::Close() {
    if (!IsOpen()) return true;
    // Must precede the base class's Close, while the windows can still be asked for their
    // contents.
    readBack();
    return CDialog::Close();
}

bool CAcceptDialog::OnEvent(CEvent* event) {
    if (event->What() == WDE_NACTIVATE) return onFieldActivated(event);
    // The busy test keeps a second Browse command from opening another file dialog while one is
    // running. A command refused here goes on to the base class.
    if (event->What() == WDE_BROWSE && fDesc_ && acceptIsFile(fDesc_->Letter()) && !IsBusy()) {
        browse();
        return true;
    }
    return CDialog::OnEvent(event);
}

// The field activated last is the one Browse fills; Browse is enabled only for a file field.
bool CAcceptDialog::onFieldActivated(CEvent* event) {
    CAtom* sender = event->Sender();
    // Activating anything other than one of the form's edit fields clears the active field, which
    // also disables Browse.
    fDesc_ = sender && sender->Isa(iEditWindow) ? entryOf(sender) : nullptr;
    if (browseButton_) {
        if (fDesc_ && !fDesc_->FilterText().empty()) {
            browseButton_->Enable();
        } else {
            browseButton_->Disable();
        }
    }
    return true;
}

// The file dialog starts in the filter's folder when it names one; the process's working
// folder is left alone, as other threads rely on it.
void CAcceptDialog::browse() {
    // The caller has checked that there is an active file field.
    SetBusy(true);
    // Works on a copy: acceptStartFolder removes the folder from this record, while the entry
    // keeps its filter whole for the next Browse. It has to run before the filters are filled from
    // the record.
    CRecord filter(acceptCut(fDesc_->FilterText().c_str(), acceptLongest).c_str());
    const std::string folder = acceptStartFolder(filter);
    TPtr<CStrList> filters = new CStrList;
    filters->StrInsert(filter.GetDelimStrDPtr(), atTail);
    TPtr<CDialogs> dialogs = new CDialogs;
    const char* start = folder.empty() ? nullptr : folder.c_str();
    // The path goes into the window only, and the entry receives it in readBack. A null path
    // leaves the field's text as it is.
    std::unique_ptr<char[]> path =
        fDesc_->Letter() == 'F' ? dialogs->GetOpenFileNameA(this, "Browse files", filters, start)
                                : dialogs->GetSaveFileNameA(this, "Browse files", filters, start);
    // The field repaints itself whole with its new text.
    if (path && fDesc_->GetWindowPtr()) fDesc_->GetWindowPtr()->SetText(path.get());
    SetBusy(false);
}

// Lines are added behind the entries already present, so running the same list twice on one dialog
// would show its fields twice.
void CAcceptDialog::addLines(TPtr<CStrList> lines, bool skipTitle) {
    for (CItem* item = lines->HeadRaw(); item; item = item->NextRaw()) {
        if (skipTitle && item == lines->HeadRaw()) continue;
        const char* line = static_cast<CStrItem*>(item)->GetStringPtr();
        if (Trimmed(line).empty()) continue;
        const CRecord record(line);
        // Recall is on for every record, but it has an effect only after SetRecall.
        SetEntry(record.GetField(1).c_str(), record.GetField(2).c_str(), record.GetField(3).c_str(),
                 record.GetIntField(4), true);
    }
}

void CAcceptDialog::putValues(TPtr<CStrList> lines, bool skipTitle) {
    // Holds the longest value readBack stores, 1023 bytes, and its terminator.
    char value[acceptLongest + 1];
    for (CItem* item = lines->HeadRaw(); item; item = item->NextRaw()) {
        if (skipTitle && item == lines->HeadRaw()) continue;
        CStrItem* line = static_cast<CStrItem*>(item);
        if (Trimmed(line->GetStringPtr()).empty()) continue;
        CRecord record(line->GetStringPtr());
        // This lookup also puts the value into the recall store.
        if (!GetAcceptValue(record.GetField(1).c_str(), value, sizeof value)) continue;
        // Only field 2 is replaced, so name, type, size and further fields survive and the line
        // can describe a form again.
        record.PutField(2, Trimmed(value).c_str());
        line->SetString(record.GetDelimStrDPtr());
    }
}

bool CAcceptDialog::Accept(TPtr<CStrList> lines) {
    if (!lines || lines->IsEmpty()) return false;
    // A list with nothing but a title adds no entry; the form is then refused unless SetEntry
    // supplied some before.
    addLines(lines, true);
    const std::string title = static_cast<CStrItem*>(lines->HeadRaw())->GetString();
    if (!Accept(title.c_str())) return false;
    putValues(lines, true);
    return true;
}

bool CAcceptDialog::Accept(const char* title, TPtr<CStrList> lines) {
    // Unlike the form above, an empty list is let through, so entries added with SetEntry can
    // still be shown.
    if (!lines) return false;
    addLines(lines, false);
    if (!Accept(title)) return false;
    putValues(lines, false);
    return true;
}
