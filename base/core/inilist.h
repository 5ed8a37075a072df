// CIniList: an INI-style text kept as a list of lines and navigated by sections and items
// (name, separator, value), with a stack of nested section levels.
//
// A header line holds "[" and, after the first "[", a "]", with no "=" before that "]"; its
// section runs to the line before the next header or to the end of the list. An item line is a
// line of a section that holds the separator character: its name is the trimmed text before the
// first separator, its value the trimmed rest. Names compare without regard to case. Lines of
// other kinds (comments, blank lines, text before the first header) are kept and skipped, so a
// load and save changes nothing but the edited lines.
//
// Levels are remembered by line number (1-based). Every inserted or removed line shifts the
// numbers of every level on the stack, so an outer level stays on its own lines while an inner
// one is edited.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/strlist.h"

class CRecord;

// One section level of the stack; it has no type code of its own and answers CAtom's.
class myStkType : public CAtom {
public:
    std::string name;
    int32_t begLine = 0;  // the first line after the header
    int32_t curLine = 0;  // the current item line
    int32_t endLine = 0;  // the last line; begLine == endLine + 1 for an empty section
    bool headed = true;   // false once its header line was removed (through an inner level)
};

class CIniList : public CStrList {
    TL_TYPE(IniList, CStrList)
public:
    static constexpr int16_t mxStk = 64;

    CIniList();
    // The separator's first character is tested, split at and written; it must not be empty.
    explicit CIniList(const char* separator);
    // Copies every line of the other list.
    CIniList(TPtr<CStrList> other, const char* separator);
    // Keeps the name and loads the file; the load result is what Error() answers.
    CIniList(const char* fileName, const char* separator);
    // A dirty list with a kept file name is saved there first.
    ~CIniList() override;

    // 1 when the file-name constructor loaded its file, else 0.
    uint32_t Error() override { return loaded_ ? 1 : 0; }
    bool BlockTo(TPtr<CAtom> source) override { return CStrList::BlockTo(source); }
    bool ToBlock(TPtr<CAtom> target) override { return CStrList::ToBlock(target); }

    // An empty or null name clears the kept name.
    void SetFileName(const char* fileName);
    // Saves a dirty list under the kept name; true without writing when it is clean.
    bool Write();

    // Sections. A failed lookup leaves the cursor and the stack as they were. Without a
    // selected section every operation but the first two below answers false or empty; an
    // empty or null name, here and for items, finds and makes nothing.
    // The header must begin with "["; the stack is replaced by this one level.
    bool FindSection(const char* name);
    // Pushes a level for the first line holding "[name]" anywhere; false when the stack
    // already holds mxStk levels.
    bool FindSubSection(const char* name);
    // Pops the current level; the cursor goes back to the enclosing level's current line.
    bool EndSubSection();
    // The first header, or the next after the current level, replaces the current level.
    bool GotoFirstSection();
    bool GotoNextSection();
    // Empty (false) when the current level's header line is gone.
    std::string GetSectionName();
    bool GetSectionName(char* buffer, int16_t size);
    // Appends the header "[name]" when no line holds it; the stack is unchanged.
    bool InsertSection(const char* name);
    // Removes the current level's header and lines and pops the level.
    bool RemoveSection();

    // Items of the current level. Names, values and numbers live in text lines; the buffer
    // forms empty the buffer first and refuse (false, errIniText) what does not fit.
    bool GotoFirstItem();
    bool GotoNextItem();
    bool FindFirstName(const char* name);
    bool FindNextName(const char* name);
    std::string GetName();
    std::string ItemName() { return GetName(); }
    bool GetName(char* buffer, int16_t size);
    std::string GetValue();
    std::string ItemValue() { return GetValue(); }
    bool GetValue(char* buffer, int16_t size);
    // The value loaded into the record, with the delimiter put in front when one is given.
    bool GetValue(TPtr<CRecord> record, const char* delimiter);
    // Left unchanged when the value is empty.
    bool GetValue(int32_t& number);
    // Rewrite the current item's value; false when the line holds no separator.
    bool SetValue(const char* value);
    bool SetValue(TPtr<CRecord> record);
    // Replaces only the field after the first separator: a=1=2 becomes a=5=2.
    bool SetValue(int32_t number);
    // atHead puts the line directly below the header, any other place after the last line.
    bool InsertItem(const char* name, const char* value, AtWhere where);
    bool InsertItem(const char* name, int32_t value, AtWhere where);
    bool RemoveItem();
    bool RemoveItem(const char* name);

    // The values of the named items of the section FindSection finds, in the order named, each
    // as FindFirstName and GetValue give it (empty when missing), found in one walk of the lines
    // that moves neither the cursor nor the levels.
    std::vector<std::string> SectionValues(const char* section,
                                           std::initializer_list<const char*> names);

    // The value of the first line of the name in the first section of that name, found as
    // FindSection and FindFirstName find it, read from the lines alone: the cursor and the
    // levels stay as they were, so that readers of one unchanging list never write to it. The
    // view lives as long as that line stays unchanged; false, with an empty view, when the
    // section or the name is missing.
    bool ValueOf(const char* section, const char* name, std::string_view& value) const;

    // The header test and the name of a header line.
    static bool ifSection(const char* line);
    static std::string getSectionName(const char* line);

protected:
    // The separator between an item's name and its value.
    char sep() const { return separator_[0]; }
    // The line after the header of the first section of that name, as FindSection finds it,
    // read from the lines alone (null when there is none); its lines run to the next header.
    const CItem* sectionBody(const char* section) const;
    static const char* lineText(const CItem* item);

private:
    myStkType& level();
    // Whether a level is selected. Lines taken out through the list's own members, which the
    // levels do not follow, can leave levels past the last line: those are dropped first.
    bool haveSection();
    // The line of the header found from line `from` on (0 when none); the cursor is left where
    // the search stopped.
    int32_t findHeader(int32_t from);
    int32_t findBracketed(const char* name, bool atStart);
    void fillLevel(myStkType& lvl, int32_t header);
    void popLevel();
    bool isItem(const char* line, bool nameRequired) const;
    int32_t findName(const char* name, int32_t from);
    const char* currentItemLine();
    bool fits(const std::string& text);
    bool replaceCurrent(const std::string& text);
    bool toBuffer(const std::string& text, char* buffer, int16_t size);
    // Keep every level on its own lines after a line is inserted at, or lines first to last
    // are removed.
    void shiftInserted(int32_t line);
    void shiftRemoved(int32_t first, int32_t last);

    std::string fileName_;
    bool loaded_ = false;
    std::vector<TPtr<myStkType>> stack_;
    std::string separator_ = "=";
};
