// CAcceptDialog: the generic data-entry dialog. The caller describes a form as a list of
// entries (CWDesc: label, default value, type letter, size); the dialog lays them out itself in
// one column -- labels on the left, edit fields on the right, check boxes, radio buttons and
// framed groups of them -- adds Ok, Cancel and, with a file entry, Browse, runs modally and
// hands the values back by entry name. With SetRecall, values are remembered between runs in
// the preferences (/preferences/recall/<key>).
//
// Calling order: construct, optionally SetRecall, SetEntry for each entry, Accept, then
// GetAcceptValue for each wanted value when Accept answered true. The entries keep what the
// user left in the windows whichever button ended the dialog; a second Accept builds the
// windows anew from them.
//
// Type letters (the first character of the type, any case):
//   G  start of a framed group captioned with the name; its members up to H are C and R only
//   H  end of the current group
//   C  check box, on when the value starts with "T" in any case; the value becomes "True" or
//      "False"
//   R  radio button, as C; radio buttons of one group exclude each other
//   N  edit field with right-aligned text
//   F  edit field for a file to open, with Browse; the filter follows the letter
//   S  edit field for a file to save, as F
//   any other letter: a plain edit field
// Modifiers of an edit entry (for F and S, written between the letter and the filter):
//   !  no label, and the name takes no room in the label column
//   ~  masked text
//   -  not editable
//   +  the whole text is selected when the field is activated
// A filter is a delimited record: "|description|pattern", or "|folder|description|pattern" to
// start the file dialog in that folder (the process's working folder never changes); none
// means "|All files {*.*}|*.*".
//
// Texts are cut to what the fields hold (1023 characters), sizes to 0..1023; a form the
// dialog cannot lay out (no entries, a group holding an edit field or another group) is
// refused: Accept logs why and answers false without showing anything.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/list.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"
#include "window/system/controls/dialog.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

class CButton;
class CRecall;

// The command code of the Browse button.
constexpr uint32_t WDE_BROWSE = 0x9000;

class CWDesc : public CItem {
    TL_TYPE(WDesc, CItem)
public:
    // Null texts are empty; the type is trimmed at both ends and its first character
    // upper-cased. No place and no window yet.
    CWDesc(const char* name, const char* value, const char* type, int16_t size, const char* tip,
           bool recall);

    const std::string& Name() const { return name_; }
    const std::string& Value() const { return value_; }
    void SetValue(std::string value) { value_ = std::move(value); }
    const std::string& Type() const { return type_; }
    // The filter of an F or S entry, set while the dialog is built.
    const std::string& FilterText() const { return fText_; }
    void SetFilterText(std::string text) { fText_ = std::move(text); }
    int16_t Size() const { return size_; }
    const std::string& Tip() const { return tip_; }
    bool Recall() const { return recall_; }

    // The type code of the entry's window (edit field, check box, radio button or group; also
    // on a group's end entry); 0 before the dialog is built.
    int16_t AtomType() const { return atomType_; }
    void SetAtomType(int16_t type) { atomType_ = type; }
    TPtr<CWindow> GetWindowPtr() const { return windowPtr_; }
    void SetWindowPtr(TPtr<CWindow> window) { windowPtr_ = std::move(window); }

    // The place relative to the dialog, or to its group box for a group member.
    TPtr<CRect> GetPlace() const { return new CRect(left_, top_, wide_, high_); }
    void SetTop(int16_t top, int16_t high) {
        top_ = top;
        high_ = high;
    }
    void SetLeft(int16_t left, int16_t wide) {
        left_ = left;
        wide_ = wide;
    }
    int16_t Top() const { return top_; }
    int16_t High() const { return high_; }
    int16_t Wide() const { return wide_; }

    // The type letter; '\0' for an empty type.
    char Letter() const { return type_.empty() ? '\0' : type_[0]; }
    // Whether a modifier character is given; for F and S only before the filter.
    bool Has(char modifier) const;

private:
    std::string name_;
    std::string value_;
    std::string type_;
    std::string fText_;
    int16_t size_;
    std::string tip_;
    bool recall_;
    int16_t atomType_ = 0;
    int16_t left_ = 0;
    int16_t top_ = 0;
    int16_t wide_ = 0;
    int16_t high_ = 0;
    TPtr<CWindow> windowPtr_;
};

class CAcceptDialog : public CDialog {
    TL_TYPE(AcceptDialog, CDialog)
public:
    // Modal and centred over the parent, with no entries and no recall store.
    explicit CAcceptDialog(CReceiver* parent);
    // Out of line: the recall store's class is known only there.
    ~CAcceptDialog() override;

    // Remembers values under /preferences/recall/<key>.
    void SetRecall(const char* key);
    // Appends an entry. An empty value of an entry with recall, once SetRecall was called,
    // becomes the value remembered under the entry's name.
    void SetEntry(const char* name, const char* value, const char* type, int16_t size, bool recall);
    void SetEntry(const char* name, const char* value, const char* type, int16_t size,
                  const char* tip, bool recall);

    // Lays the entries out, builds the windows and runs the dialog; true when Ok ended it.
    virtual bool Accept(const char* title);
    // The first line is the title; every other non-blank line is a delimited record: name,
    // value, type, size. After Ok each such line gets its entry's value (trimmed) as field 2;
    // otherwise the lines are left as they were.
    virtual bool Accept(TPtr<CStrList> lines);
    // The same with every non-blank line a record and the title given.
    virtual bool Accept(const char* title, TPtr<CStrList> lines);

    // The value of the first entry whose name contains the text (case-sensitive), into size
    // bytes of the buffer, and into the recall store for an entry with recall. False when no
    // entry matches, or the value does not fit (the buffer is then left as it was).
    bool GetAcceptValue(const char* name, char* buffer, int16_t size);
    // The same lookup into a new text; null when no entry matches.
    std::unique_ptr<char[]> GetAcceptValue(const char* name);
    // The entry's own value text, without touching the recall store; null when none matches.
    const char* GetAcceptValuePtr(const char* name);
    // The value of the entry whose name is exactly the text, and into the recall store for an
    // entry with recall; null when no entry has that name. A name that is part of another
    // ("Title" in "SubTitle") finds only its own entry.
    std::unique_ptr<char[]> GetExactValue(const char* name);

    TPtr<CList> Entries() const { return edits_; }
    // The Browse button while the dialog has one.
    CButton* BrowseButton() const { return browseButton_; }

    // Activation of a field sets the field Browse acts on; Browse runs the file dialog.
    bool OnEvent(CEvent* event) override;
    // Reads the windows back into the entries, then closes.
    bool Close() override;

private:
    CWDesc* findEntry(const char* name) const;
    CWDesc* findExactEntry(const char* name) const;
    CWDesc* entryOf(CAtom* window) const;
    void rememberValue(const CWDesc& entry);
    bool wellFormed() const;
    // The layout passes; the dialog's client size.
    int32_t layOutRows(int32_t textHigh);
    int32_t layOutColumns(int32_t textHigh);
    void build();
    CItem* buildGroup(CItem* start);
    void buildBox(CWDesc& entry, CWindow* parent);
    void buildEdit(CWDesc& entry, int32_t labelWide);
    void makeButtons(bool browse);
    void readBack();
    bool onFieldActivated(CEvent* event);
    void browse();
    // The record lines of a list into entries, and the values back into them.
    void addLines(TPtr<CStrList> lines, bool skipTitle);
    void putValues(TPtr<CStrList> lines, bool skipTitle);

    TPtr<CList> edits_;
    CWDesc* fDesc_ = nullptr;
    CButton* browseButton_ = nullptr;
    TPtr<CRecall> recall_;
    int32_t labelWide_ = 0;
};
