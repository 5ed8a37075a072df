// CManifest: the property sheet of one book node, kept as INI text. Its fields are the item lines
// of the section "Manifest" (name=value, names compared without regard to case, the first line of
// a name counts); a manifest without that section has no fields: its getters give empty results
// and its setters fail without making the section. A node stores its manifest as part 0; stored
// lists and received messages bring it back as a manifest through its type code.
//
// Access keys: "EditKeys", "ReadKeys" and "LinkKeys" hold delimited records of keys (the first
// character is the delimiter), and so does the key list a caller presents. An empty list leaves
// its kind unrestricted; a non-empty one grants its kind only to a caller holding one of its keys
// (blanks around a key and letter case ignored, no partial matches). A key that a non-empty list
// of a stronger kind grants also grants the weaker kinds: edit before read before link.
#pragma once
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/inilist.h"
#include "base/core/record.h"

class CManifest : public CIniList {
    TL_TYPE(Manifest, CIniList)
public:
    static constexpr const char* kSection = "Manifest";

    CManifest();
    // Copies every line of the other manifest; an empty handle gives an empty manifest.
    explicit CManifest(TPtr<CManifest> other);

    // The code of the last operation, as for every other object: a manifest is never loaded
    // from a file of its own, so the INI list's load result would always say 0.
    uint32_t Error() override { return CAtom::Error(); }

    // Replaces every line by copies of the template's lines, stamps "FirstDate" and "LastDate"
    // where the template has them, and leaves the manifest clean. Without a template (a book
    // that holds neither "_manifest_" nor "Root" has none) the manifest has the section with
    // the two properties every topic needs, "Name" and "Title".
    virtual bool NewManifest(TPtr<CStrList> manifestTemplate);
    // Empties every value of the section, keeping the names.
    void Clear();

    // The field's value read from the lines alone (CIniList::ValueOf): the manifest is not
    // written to, so that a manifest a book hands to many readers (CBook::ReadSharedManifest)
    // is read this way. Empty when the field or the section is missing.
    std::string_view FieldView(const char* name) const;
    std::string FieldText(const char* name) const { return std::string(FieldView(name)); }
    // Marks the manifest as one that no longer changes (a book's kept manifest, which many
    // readers share): FieldView then answers from an index of the fields made here instead of
    // scanning the lines. The manifest's own setters forget the index; a frozen manifest is
    // changed through none of the list's members.
    void Freeze();

    // Fields. An empty name is no field: getters give empty results, setters fail with
    // errBookKeyEmpty. Setters fail with errManifestNoSection without the section and with
    // errIniText for a value no line can hold, changing nothing.
    bool IsFieldPresent(const char* name);
    std::string GetManifestField(const char* name);
    // False with an empty buffer when the field is missing or its value does not fit.
    bool GetManifestField(const char* name, char* value, int16_t size);
    // The record's text becomes "," followed by the value; untouched when the field is missing.
    bool GetManifestField(const char* name, TPtr<CRecord> record);
    // The values of several fields, in the order named, found in one walk of the section: each
    // as GetManifestField gives it.
    std::vector<std::string> GetManifestFields(std::initializer_list<const char*> names);
    // StrToLong of the value; 0 when missing or empty. The int form keeps the low 16 bits.
    int32_t GetManifestLongField(const char* name);
    int16_t GetManifestIntField(const char* name);
    // Replaces the first line of the name, or appends one at the end of the section.
    bool PutManifestField(const char* name, const char* value);
    // The record's text without a delimiter the record put in front itself.
    bool PutManifestField(const char* name, TPtr<CRecord> record);
    // Written as a signed 32-bit number: values from 2^31 up read back negative.
    bool PutManifestNrField(const char* name, uint32_t value);

    // Short names of the field members above.
    std::string Field(const char* name) { return GetManifestField(name); }
    bool Field(const char* name, TPtr<CRecord> record) { return GetManifestField(name, record); }
    int32_t LongField(const char* name) { return GetManifestLongField(name); }
    int16_t IntField(const char* name) { return GetManifestIntField(name); }
    bool SetField(const char* name, const char* value) { return PutManifestField(name, value); }
    bool SetField(const char* name, TPtr<CRecord> record) { return PutManifestField(name, record); }
    bool SetNrField(const char* name, uint32_t value) { return PutManifestNrField(name, value); }

    std::string Title() { return GetManifestField("Title"); }
    bool Title(const char* value) { return PutManifestField("Title", value); }
    std::string Source() { return GetManifestField("Source"); }
    bool Source(const char* value) { return PutManifestField("Source", value); }
    std::string Tags() { return GetManifestField("Tags"); }
    bool Tags(const char* value) { return PutManifestField("Tags", value); }
    std::string Events() { return GetManifestField("Events"); }
    bool Events(const char* value) { return PutManifestField("Events", value); }
    // "Note", or "Notes" when "Note" is empty.
    std::string Note();
    bool Note(const char* value) { return PutManifestField("Note", value); }

    // The key lists, as delimited records.
    bool SetEdit(const char* keys) { return PutManifestField("EditKeys", keys); }
    bool SetRead(const char* keys) { return PutManifestField("ReadKeys", keys); }
    bool SetLink(const char* keys) { return PutManifestField("LinkKeys", keys); }

    // The caller's key list is a delimited record; an empty one holds no key. The checks
    // read the fields as FieldView does.
    bool CanEdit(const char* keys) const;
    bool CanRead(const char* keys) const;
    bool CanLink(const char* keys) const;
    bool CantEdit(const char* keys) const { return !CanEdit(keys); }
    bool CantRead(const char* keys) const { return !CanRead(keys); }
    bool CantLink(const char* keys) const { return !CanLink(keys); }

    // Kept for the whole process; the access checks apply whatever its value.
    static void SetSecurity(bool on) { securityOn.store(on, std::memory_order_relaxed); }
    static bool Security() { return securityOn.load(std::memory_order_relaxed); }

    // The attribute of the first "/preferences/sourcetypes/type" element whose text, a file-name
    // mask, matches the source (trimmed, lower-cased); empty when none matches, without
    // preferences, and for a source or mask of sizeString characters or more.
    std::string SourceType(const char* source, const char* attribute);
    // A text that stays the same for as long as SourceType answers as it does for the
    // attribute: the source types' masks and values of the attribute, in order.
    static std::string SourceTypesKey(const char* attribute);

    // Stamps the dates ("FirstDate" when it is blank, "LastDate" always, each only when its line
    // exists) and writes the lines as the list does. Without the section nothing is stamped or
    // written: false with errManifestNoSection.
    bool WriteFile(TPtr<CAtom> target, bool counted) override;
    // What WriteFile writes: the list with the dates it stamps counted at their stamped length,
    // so that a book rewriting the manifest in place keeps it inside its reserve.
    int32_t BookSize() override;

private:
    // Selects the section and the field's first line; false without either.
    bool findField(const char* name);
    // Whether the key field holds a key of the caller's list (never true for an empty field).
    bool holds(const char* keys, const char* field) const;
    // The field is empty, or the caller holds one of its keys.
    bool canOpen(const char* keys, const char* field) const;
    // Sets an existing line to the current time; blankOnly leaves a line that has a value.
    void stamp(const char* name, bool blankOnly);

    // Forgets the index of a frozen manifest: its lines are about to change.
    void thaw();

    static std::atomic<bool> securityOn;
    bool frozen_ = false;
    // The first line of each name in the section, as name and value (the views lie in lines
    // that do not change while the manifest is frozen).
    std::vector<std::pair<std::string_view, std::string_view>> index_;
};
