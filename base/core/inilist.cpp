/*
 * Finds, reads and edits INI sections and items directly in the lines of a list. A section search
 * stores a line range in the top level of stack_, and an item search moves that level's curLine,
 * the line that the getters, setters and removals work on. So a section is selected first, then an
 * item, then its value. InsertItem, RemoveItem and RemoveSection also shift the line numbers of
 * the levels left on the stack. SectionValues and ValueOf walk the raw items instead and touch
 * neither cursor nor stack. The dirty flag and fileName_ decide whether the lines are saved.
 */
#include "base/core/inilist.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/core/record.h"
#include "base/core/strings.h"

namespace {

// The result points into the caller's text and copies nothing, so it lives only as long as that
// text. Text made of blanks alone gives an empty view.
std::string_view trimmedView(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// ---- construction and file ----

CIniList::CIniList() { SetTypeCode(kType); }

CIniList::CIniList(const char* separator) {
    SetTypeCode(kType);
    // With an empty separator sep() would be the null character, and strchr would then find the
    // end of each line as if a separator stood there.
    TL_ASSERT_AS(!StrEmpty(separator), "!StrEmpty(_sep)");
    separator_ = separator;
}

// No file name is kept here, so the destructor writes nothing unless SetFileName gives one later.
CIniList::CIniList(TPtr<CStrList> other, const char* separator) : CIniList(separator) {
    ListInsert(other, atTail);
}

CIniList::CIniList(const char* fileName, const char* separator) : CIniList(separator) {
    TL_ASSERT_AS(!StrEmpty(fileName), "!StrEmpty(_fileName)");
    fileName_ = fileName;
    // The name is kept even when the load fails, so a list edited afterwards is still written
    // under it.
    loaded_ = Load(fileName);
    // Lines read in are not changes: only an edit should make the destructor write back.
    SetDirty(false);
}

// The save has to happen here, while the items still exist: the base destructor takes the chain
// apart. Its result goes nowhere; a caller that needs it calls Write first.
CIniList::~CIniList() {
    if (IsDirty() && !fileName_.empty()) Save(fileName_.c_str());
}

// Changes not yet saved go to the new name, not the old one. With the name cleared, the destructor
// lets them go unsaved.
void CIniList::SetFileName(const char* fileName) { fileName_ = fileName ? fileName : ""; }

// The list stays dirty when the save fails, so the destructor tries again.
bool CIniList::Write() {
    if (!IsDirty()) return true;
    if (fileName_.empty() || !Save(fileName_.c_str())) return false;
    SetDirty(false);
    return true;
}

// ---- the text format ----

bool CIniList::ifSection(const char* line) {
    const char* open = std::strchr(line, '[');
    if (!open) return false;
    const char* close = std::strchr(open + 1, ']');
    if (!close) return false;
    // "[a]=1" is a header, while "x=[a]" and "[a=b]" are not, because their "=" comes before the
    // "]". The test is for "=" itself, whatever sep() is.
    const char* equals = std::strchr(line, '=');
    return !equals || equals > close;
}

std::string CIniList::getSectionName(const char* line) {
    std::string_view text = trimmedView(line);
    const size_t open = text.find('[');
    if (open == std::string_view::npos) return std::string();
    text.remove_prefix(open + 1);
    // "  [ Main ] ; note" gives "Main". Without a "]" find answers npos, and substr then takes the
    // rest of the line.
    return std::string(trimmedView(text.substr(0, text.find(']'))));
}

bool CIniList::isItem(const char* line, bool nameRequired) const {
    // With nameRequired a line such as "=5" is no item, as its separator is the very first
    // character.
    const char* at = std::strchr(line, sep());
    return at && (!nameRequired || at > line);
}

// ---- levels ----

bool CIniList::haveSection() {
    const int32_t lines = Number();
    for (const TPtr<myStkType>& lvl : stack_) {
        if (lvl->endLine > lines || lvl->begLine > lines + 1) {
            stack_.clear();
            break;
        }
    }
    return !stack_.empty();
}

// Levels are held by handle, so the reference survives a growing stack_, but not the popping or
// clearing of its level.
myStkType& CIniList::level() {
    TL_ASSERT_AS(haveSection(), "iStk > -1");
    return *stack_.back();
}

int32_t CIniList::findHeader(int32_t from) {
    for (int32_t n = std::max(from, 1); n <= Number(); ++n) {
        if (ifSection(StrItemPtr(n))) return n;
    }
    return 0;
}

int32_t CIniList::findBracketed(const char* name, bool atStart) {
    // The brackets make the whole name count: "[Net]" is not found in "[Network]", but it is in
    // "[net] ; note". Blanks inside the brackets count too, so "[ Net ]" does not match.
    const std::string bracketed = std::string("[") + name + "]";
    for (int32_t n = 1; n <= Number(); ++n) {
        const char* line = StrItemPtr(n);
        if (atStart && line[0] != '[') continue;
        if (FindNoCase(line, bracketed) != std::string_view::npos) return n;
    }
    return 0;
}

void CIniList::fillLevel(myStkType& lvl, int32_t header) {
    lvl.begLine = header + 1;
    lvl.curLine = lvl.begLine;
    lvl.headed = true;
    lvl.name = getSectionName(StrItemPtr(header));
    const int32_t next = findHeader(header + 1);
    lvl.endLine = next ? next - 1 : Number();
    GotoItem(lvl.begLine);
}

// Once the last level is popped no section is selected, and the cursor goes to the first line of
// the list.
void CIniList::popLevel() {
    stack_.pop_back();
    if (haveSection())
        GotoItem(level().curLine);
    else
        GotoHead();
}

void CIniList::shiftInserted(int32_t line) {
    for (const TPtr<myStkType>& lvl : stack_) {
        if (line < lvl->begLine) ++lvl->begLine;
        if (line <= lvl->endLine + 1) ++lvl->endLine;
        if (line <= lvl->curLine) ++lvl->curLine;
    }
}

void CIniList::shiftRemoved(int32_t first, int32_t last) {
    const int32_t n = last - first + 1;
    // A number inside the removed lines falls to the first line after them (the end to the
    // line before them), so every level keeps begLine <= endLine + 1.
    auto shift = [&](int32_t& v, int32_t inside) {
        v = v > last ? v - n : (v >= first ? inside : v);
    };
    for (const TPtr<myStkType>& lvl : stack_) {
        // This must come before the shifts, since first and last are line numbers from before the
        // removal.
        if (lvl->begLine - 1 >= first && lvl->begLine - 1 <= last) lvl->headed = false;
        shift(lvl->begLine, first);
        shift(lvl->endLine, first - 1);
        shift(lvl->curLine, first);
    }
}

// ---- sections ----

bool CIniList::FindSection(const char* name) {
    if (StrEmpty(name)) return false;
    const int32_t saved = Where();
    const int32_t header = findBracketed(name, true);
    // The search has moved the cursor, so it is put back. The stack is cleared only after a header
    // is found, which keeps a failed lookup without effect.
    if (!header) return GotoItem(saved), false;
    stack_.clear();
    stack_.push_back(new myStkType);
    fillLevel(level(), header);
    return true;
}

std::vector<std::string> CIniList::SectionValues(const char* section,
                                                 std::initializer_list<const char*> names) {
    std::vector<std::string> values(names.size());
    if (StrEmpty(section)) return values;
    std::vector<bool> found(names.size(), false);
    for (const CItem* item = sectionBody(section); item && !ifSection(lineText(item));
         item = item->NextRaw()) {
        const char* line = lineText(item);
        const char* at = std::strchr(line, sep());
        if (!at) continue;
        const std::string_view name = trimmedView(std::string_view(line, size_t(at - line)));
        // The loop goes on after a match, so a name asked for twice fills both places.
        size_t i = 0;
        for (const char* wanted : names) {
            // The first line of a name counts.
            if (!found[i] && !StrEmpty(wanted) && EqualNoCase(name, wanted)) {
                values[i] = std::string(trimmedView(at + 1));
                found[i] = true;
            }
            ++i;
        }
    }
    return values;
}

bool CIniList::FindSubSection(const char* name) {
    // A script can nest without ending: the stack's bound is a refusal, not a crash.
    if (StrEmpty(name) || !haveSection() || stack_.size() >= size_t(mxStk)) return false;
    const int32_t saved = Where();
    // Keeps the cursor's place in the enclosing level, where popLevel returns when the inner level
    // ends.
    level().curLine = saved;
    // The search starts at the first line of the list, not at the current section, so the
    // subsection may lie before it.
    const int32_t header = findBracketed(name, false);
    if (!header) return GotoItem(saved), false;
    stack_.push_back(new myStkType);
    fillLevel(level(), header);
    return true;
}

bool CIniList::EndSubSection() {
    if (!haveSection()) return false;
    popLevel();
    return true;
}

bool CIniList::GotoFirstSection() {
    const int32_t saved = Where();
    const int32_t header = findHeader(1);
    if (!header) return GotoItem(saved), false;
    // A level is pushed only when none is selected; otherwise the top one is overwritten and the
    // levels below it stay.
    if (!haveSection()) stack_.push_back(new myStkType);
    fillLevel(level(), header);
    return true;
}

bool CIniList::GotoNextSection() {
    if (!haveSection()) return false;
    const int32_t saved = Where();
    // The search begins just past the current level, so its own header is not found again.
    const int32_t header = findHeader(level().endLine + 1);
    if (!header) return GotoItem(saved), false;
    fillLevel(level(), header);
    return true;
}

std::string CIniList::GetSectionName() {
    return haveSection() && level().headed ? level().name : std::string();
}

bool CIniList::GetSectionName(char* buffer, int16_t size) {
    TL_ASSERT(buffer && size > 0);
    std::memset(buffer, 0, size_t(size));
    if (!haveSection() || !level().headed) return false;
    const std::string name = GetSectionName();
    // A name that is too long is cut to size - 1 characters, unlike in toBuffer, which refuses it.
    // The memset above has already supplied the terminator.
    std::memcpy(buffer, name.data(), std::min(name.size(), size_t(size - 1)));
    return true;
}

bool CIniList::InsertSection(const char* name) {
    if (StrEmpty(name)) return false;
    const std::string header = std::string("[") + name + "]";
    if (!fits(header)) return false;
    const int32_t saved = Where();
    // Any line holding "[name]" counts as present, even an item whose value contains it.
    const bool missing = !findBracketed(name, false);
    // A header appended at the end starts a section of its own: no level grows.
    if (missing) StrInsert(header.c_str(), atTail);
    GotoItem(saved);
    return missing;
}

bool CIniList::RemoveSection() {
    if (!haveSection()) return false;
    const int32_t first = level().begLine - 1;
    const int32_t last = level().endLine;
    for (int32_t n = first; n <= last && GotoItem(first); ++n) Remove(atAfter, true);
    // Popped before the shift, so that only the levels that remain are renumbered.
    stack_.pop_back();
    shiftRemoved(first, last);
    if (haveSection())
        GotoItem(level().curLine);
    else
        GotoHead();
    return true;
}

// ---- items ----

bool CIniList::GotoFirstItem() {
    if (!haveSection()) return false;
    const int32_t saved = Where();
    myStkType& lvl = level();
    for (int32_t n = lvl.begLine; n <= lvl.endLine; ++n) {
        if (isItem(StrItemPtr(n), true)) return lvl.curLine = n, true;
    }
    return GotoItem(saved), false;
}

// Steps on from the current item line, where the item operations leave the cursor.
bool CIniList::GotoNextItem() {
    if (!haveSection()) return false;
    const int32_t saved = Where();
    myStkType& lvl = level();
    // After FindSection curLine is already begLine, so the section's first line is reached through
    // GotoFirstItem, not from here. The max keeps the search off the header when curLine lies
    // above begLine, as after removing a section's only line.
    for (int32_t n = std::max(lvl.curLine + 1, lvl.begLine); n <= lvl.endLine; ++n) {
        if (isItem(StrItemPtr(n), true)) return lvl.curLine = n, true;
    }
    return GotoItem(saved), false;
}

// The caller must have checked haveSection, since level() asserts it. The wanted name is compared
// as given, so blanks around it prevent a match.
int32_t CIniList::findName(const char* name, int32_t from) {
    if (StrEmpty(name)) return 0;
    const myStkType& lvl = level();
    for (int32_t n = std::max(from, lvl.begLine); n <= lvl.endLine; ++n) {
        const char* line = StrItemPtr(n);
        const char* at = std::strchr(line, sep());
        if (at && EqualNoCase(trimmedView(std::string_view(line, size_t(at - line))), name))
            return n;
    }
    return 0;
}

bool CIniList::ValueOf(const char* section, const char* name, std::string_view& value) const {
    value = std::string_view();
    if (StrEmpty(section) || StrEmpty(name)) return false;
    // Header, section end and name are tested as in findBracketed, findHeader and findName; a
    // change to one side must be made on the other, or the two kinds of lookup will disagree.
    for (const CItem* item = sectionBody(section); item && !ifSection(lineText(item));
         item = item->NextRaw()) {
        const char* line = lineText(item);
        const char* at = std::strchr(line, sep());
        if (at && EqualNoCase(trimmedView(std::string_view(line, size_t(at - line))), name)) {
            value = trimmedView(at + 1);
            return true;
        }
    }
    return false;
}

const CItem* CIniList::sectionBody(const char* section) const {
    const std::string bracketed = std::string("[") + section + "]";
    const CItem* item = HeadRaw();
    while (item && (lineText(item)[0] != '[' ||
                    FindNoCase(lineText(item), bracketed) == std::string_view::npos))
        item = item->NextRaw();
    return item ? item->NextRaw() : nullptr;
}

const char* CIniList::lineText(const CItem* item) {
    // The cast below is unchecked, so the type is asserted first.
    TL_ASSERT_AS(item->Isa(iStrItem), "StrItem");
    return static_cast<const CStrItem*>(item)->GetStringPtr();
}

bool CIniList::FindFirstName(const char* name) {
    if (!haveSection()) return false;
    const int32_t saved = Where();
    const int32_t n = findName(name, level().begLine);
    if (!n) return GotoItem(saved), false;
    level().curLine = n;
    return true;
}

bool CIniList::FindNextName(const char* name) {
    if (!haveSection()) return false;
    const int32_t saved = Where();
    const int32_t n = findName(name, level().curLine + 1);
    if (!n) return GotoItem(saved), false;
    level().curLine = n;
    return true;
}

const char* CIniList::currentItemLine() {
    if (!haveSection()) return nullptr;
    const myStkType& lvl = level();
    // An empty section has no current line, and curLine can also lie outside the level when
    // FindSubSection stored a cursor standing elsewhere.
    if (lvl.curLine < lvl.begLine || lvl.curLine > lvl.endLine) return nullptr;
    return StrItemPtr(lvl.curLine);
}

std::string CIniList::GetName() {
    const char* line = currentItemLine();
    const char* at = line ? std::strchr(line, sep()) : nullptr;
    if (!at) return std::string();
    return std::string(trimmedView(std::string_view(line, size_t(at - line))));
}

std::string CIniList::GetValue() {
    const char* line = currentItemLine();
    const char* at = line ? std::strchr(line, sep()) : nullptr;
    // Only the first separator splits the line: "a = 1 = 2" gives "1 = 2".
    return at ? std::string(trimmedView(at + 1)) : std::string();
}

// The size includes the terminator: 4 takes "abc" and refuses "abcd". Error() of this class
// answers the load result, so the code set on refusal is read through CAtom::Error().
bool CIniList::toBuffer(const std::string& text, char* buffer, int16_t size) {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    const char* line = currentItemLine();
    if (!line || !std::strchr(line, sep())) return false;
    // The text comes from the list's lines, which a file supplies: too long is refused.
    if (text.size() >= size_t(size)) return SetError(errIniText), false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool CIniList::GetName(char* buffer, int16_t size) { return toBuffer(GetName(), buffer, size); }

bool CIniList::GetValue(char* buffer, int16_t size) { return toBuffer(GetValue(), buffer, size); }

// Without a current item the record is given an empty text, and the answer is still true.
bool CIniList::GetValue(TPtr<CRecord> record, const char* delimiter) {
    TL_ASSERT(record);
    const std::string value = GetValue();
    if (StrEmpty(delimiter))
        record->NewRecord(value.c_str());
    else
        record->NewRecord(value.c_str(), delimiter);
    return true;
}

bool CIniList::GetValue(int32_t& number) {
    const std::string value = GetValue();
    // The answer is true even when nothing was stored, so a caller sets a default in number
    // beforehand.
    if (!value.empty()) number = StrToLong(value.c_str());
    return true;
}

bool CIniList::fits(const std::string& text) {
    // A line break inside the text would turn one line into two at the next load.
    if (text.size() < sizeString && text.find_first_of("\r\n") == std::string::npos) return true;
    return SetError(errIniText), false;
}

bool CIniList::replaceCurrent(const std::string& text) {
    if (!fits(text)) return false;
    // One line takes the place of one line, so no level needs shifting.
    GotoItem(level().curLine);
    return StrReplace(text.c_str());
}

bool CIniList::SetValue(const char* value) {
    const char* line = currentItemLine();
    const char* at = line ? std::strchr(line, sep()) : nullptr;
    if (!at) return false;
    // Text before the separator is kept as it stands, blanks included, while those after it go: "a
    // = 1" set to "2" becomes "a =2".
    return replaceCurrent(std::string(line, size_t(at - line)) + sep() + (value ? value : ""));
}

bool CIniList::SetValue(TPtr<CRecord> record) {
    TL_ASSERT(record);
    return SetValue(record->GetDelimStr().c_str());
}

bool CIniList::SetValue(int32_t number) {
    const char* line = currentItemLine();
    const char* at = line ? std::strchr(line, sep()) : nullptr;
    if (!at) return false;
    // Points at the second separator, so the appended rest brings that separator with it.
    const char* rest = std::strchr(at + 1, sep());
    std::string text(line, size_t(at + 1 - line));
    text += std::to_string(number);
    if (rest) text += rest;
    return replaceCurrent(text);
}

bool CIniList::InsertItem(const char* name, const char* value, AtWhere where) {
    if (StrEmpty(name) || !haveSection()) return false;
    myStkType& lvl = level();
    const std::string text = std::string(name) + sep() + (value ? value : "");
    if (!fits(text)) return false;
    // Directly below the header, or directly after the section's last line; in an empty
    // section at the end of the list both are the new last line.
    const int32_t line = where == atHead ? lvl.begLine : lvl.endLine + 1;
    // Past the last line there is nothing to insert before, so the text is appended.
    if (line <= Number()) {
        GotoItem(line);
        StrInsert(text.c_str(), atBefore);
    } else {
        StrInsert(text.c_str(), atTail);
    }
    shiftInserted(line);
    // Set after the shift, which would otherwise move it on by one.
    lvl.curLine = line;
    return true;
}

bool CIniList::InsertItem(const char* name, int32_t value, AtWhere where) {
    return InsertItem(name, std::to_string(value).c_str(), where);
}

bool CIniList::RemoveItem() {
    if (!currentItemLine()) return false;
    myStkType& lvl = level();
    const int32_t line = lvl.curLine;
    // Remove takes out the line under the cursor, which currentItemLine has just put on curLine.
    Remove(atAfter, true);
    shiftRemoved(line, line);
    lvl.curLine = std::min(lvl.curLine, lvl.endLine);
    GotoItem(lvl.curLine);
    return true;
}

bool CIniList::RemoveItem(const char* name) {
    if (!haveSection()) return false;
    const int32_t savedLine = level().curLine;
    const int32_t saved = Where();
    if (FindFirstName(name)) return RemoveItem();
    level().curLine = savedLine;
    GotoItem(saved);
    return false;
}
