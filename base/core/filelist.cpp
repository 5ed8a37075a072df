/*
 * Reads directories into a list of records, turns a wildcard mask into an accepting and a
 * rejecting regular expression, and walks the list for paths that pass. The mask is applied during
 * the walk, not while listing, so it can change without another directory read. Until a mask has
 * been set, no entry passes. The walk's position is the list's own cursor, which the name and
 * record getters share.
 */
#include "base/core/filelist.h"

#include <cstring>
#include <utility>

#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "platform/os/filecopy.h"

namespace {

constexpr char kFieldDelimiter = char(0xFF);

std::string lowered(const char* text) {
    std::string copy = text ? text : "";
    LwrStr(copy.data());
    return copy;
}

// Field 1 of a listing line: the text after its leading delimiter, up to the next one.
std::string pathOf(const char* line) {
    if (!line || *line != kFieldDelimiter) return "";
    const char* end = std::strchr(line + 1, kFieldDelimiter);
    return end ? std::string(line + 1, end) : std::string(line + 1);
}

bool isDirectory(const CRecord& record) { return record.GetField(9) == "dir"; }

bool wanted(const CRecord& record, FileType kind) {
    if (kind == ftFile) return !isDirectory(record);
    if (kind == ftDir) return isDirectory(record);
    return true;
}

// The mask "*.kiv,-test*" yields three parts: accepted ".*\.kiv", an accepted empty one between
// "," and "-", and rejected "test.*".
struct Part {
    bool accept;
    std::string pattern;
};

// The mask's parts as regular expressions; false for a "\" at the end.
bool translate(const std::string& mask, std::vector<Part>& parts) {
    size_t i = 0;
    parts.push_back({true, ""});
    // A leading sign sets the first part's kind instead of starting a second part. Otherwise
    // "-test*" would leave an empty accepted part, and SetMask would not fall back to accepting
    // every other name.
    if (!mask.empty() && (mask[0] == '+' || mask[0] == '-')) {
        parts.back().accept = mask[0] == '+';
        i = 1;
    }
    for (; i < mask.size(); ++i) {
        const char c = mask[i];
        // Taken afresh for each character, because push_back may move the parts; the cases that
        // push do not use it afterwards.
        std::string& p = parts.back().pattern;
        switch (c) {
            case '+':
            case '-': parts.push_back({c == '+', ""}); break;
            case ',': parts.push_back({true, ""}); break;
            case '.': p += "\\."; break;
            case '*': p += ".*"; break;
            case '?': p += '.'; break;
            case '|': p += "\\|"; break;
            case '\\': {
                if (++i == mask.size()) return false;
                const char next = mask[i];
                // Letters and digits go in bare, since a backslash before one can have a meaning
                // of its own in a regular expression, as in "\d". Testing a to z is enough because
                // SetMask has lowered the mask.
                const bool plain = (next >= 'a' && next <= 'z') || (next >= '0' && next <= '9');
                if (!plain) p += '\\';
                p += next;
                break;
            }
            default: p += c;
        }
    }
    return true;
}

// Each part is anchored separately, so "*.kiv,*.txt" becomes "^.*\.kiv$|^.*\.txt$" and every
// alternative must span the whole name. An empty result means there is no part of that kind.
std::string alternatives(const std::vector<Part>& parts, bool accept) {
    std::string expression;
    for (const Part& part : parts) {
        if (part.accept != accept) continue;
        const std::string pattern = Trimmed(part.pattern.c_str());
        if (!expression.empty()) expression += '|';
        expression += "^" + pattern + "$";
    }
    return expression;
}

bool copyPath(const std::string& text, char* buffer, int16_t size) {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    // The terminator needs a place too: a buffer of 8 takes at most 7 characters.
    if (text.empty() || text.size() >= size_t(size)) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

CFileList::CFileList() : listing_(new CStrList) { SetTypeCode(kType); }

void CFileList::listDirectory(const std::string& directory, FileType kind, CStrList& list,
                              std::vector<std::string>* subdirectories) {
    const std::string pattern = InFolder(directory, "*", FolderEnd::slashOrBackslash);
    TPtr<CSearchFile> search = new CSearchFile;
    TPtr<CRecord> record = new CRecord;
    // Both kinds are searched for whatever the caller wants, since a recursive listing of files
    // still has to find the directories.
    for (bool found = search->FindFirstName(pattern.c_str(), ftBoth); found;
         found = search->FindNextName()) {
        search->GetSearchData(record);
        const std::string name = record->GetField(1);
        if (name == "." || name == "..") continue;
        char path[sizeString];
        if (name.size() >= sizeString) continue;
        std::strcpy(path, name.c_str());
        if (!CatName(directory.c_str(), path, nullptr, sizeString)) continue;
        // Comes before the kind test, or a listing of files alone would never descend.
        if (subdirectories && isDirectory(*record) && !os::IsSymbolicLink(path))
            subdirectories->push_back(path);
        if (!wanted(*record, kind)) continue;
        record->PutField(1, path);
        list.RecInsert(record, atTail);
    }
    search->CloseFind();
}

void CFileList::GetFileNames(const char* directory, bool recurse, FileType kind) {
    listing_->Flush();
    std::string start = directory ? directory : "";
    if (start.empty() || start[0] == '*') {
        char current[sizeString];
        const int32_t length = GetCurrentDir(current, sizeString);
        // The old listing is already flushed, so a failure here leaves it empty.
        if (length <= 0 || length >= sizeString) return;
        start = current;
    }
    if (!recurse) {
        listDirectory(start, kind, *listing_, nullptr);
        return;
    }
    std::vector<std::string> directories{start};
    for (size_t i = 0; i < directories.size(); ++i) {
        // Collected apart because listDirectory holds a reference to directories[i], which
        // appending to directories during the call could leave dangling. With a and b in the start
        // directory and c in a, the order is start, a, b, c.
        std::vector<std::string> below;
        listDirectory(directories[i], kind, *listing_, &below);
        for (std::string& d : below) directories.push_back(std::move(d));
    }
}

bool CFileList::SetMask(const char* mask) {
    const std::string text = lowered(mask);
    if (text.size() >= sizeString) return false;
    if (text[0] == '=') {
        accept_ = new CRegX(text.c_str() + 1, CRegX::rxCaseless);
        // Otherwise the previous mask's reject set would stay in force.
        reject_ = nullptr;
        return true;
    }
    std::vector<Part> parts;
    if (!translate(text.empty() ? std::string("*") : text, parts)) return false;
    std::string accept = alternatives(parts, true);
    const std::string reject = alternatives(parts, false);
    if (accept.empty()) accept = "^.*$";
    // Checked before either set is replaced, so a refused mask changes nothing.
    if (accept.size() >= sizeString || reject.size() >= sizeString) return false;
    accept_ = new CRegX(accept.c_str(), 0);
    reject_ = reject.empty() ? nullptr : new CRegX(reject.c_str(), CRegX::rxCaseless);
    return true;
}

bool CFileList::MaskName(const char* name) {
    if (!accept_ || !name) return false;
    std::string file = lowered(name);
    CutFilePath(file.data());
    file.resize(std::strlen(file.c_str()));
    return accept_->Match(file.c_str(), 0) && !(reject_ && reject_->Match(file.c_str(), 0));
}

// The new mask stays in force for later walks, even when name is null.
bool CFileList::TestName(const char* name, const char* mask) {
    if (!SetMask(mask) || !name) return false;
    return accept_->Match(lowered(name).c_str(), 0);
}

bool CFileList::findPassing(bool next, std::string& path) {
    path.clear();
    // Without a cursor the next entry is the first.
    bool at = next && listing_->Where() > 0 ? listing_->GotoNext() : listing_->GotoHead();
    for (; at; at = listing_->GotoNext()) {
        path = pathOf(listing_->StrItemPtr());
        if (MaskName(path.c_str())) return true;
    }
    // Drops the last path that failed; the callers ignore the result and take an empty path as the
    // end.
    path.clear();
    return false;
}

bool CFileList::GetFirstName(char* buffer, int16_t size) {
    std::string path;
    findPassing(false, path);
    return copyPath(path, buffer, size);
}

bool CFileList::GetNextName(char* buffer, int16_t size) {
    std::string path;
    findPassing(true, path);
    return copyPath(path, buffer, size);
}

std::string CFileList::GetFirstName() {
    std::string path;
    findPassing(false, path);
    return path;
}

std::string CFileList::GetNextName() {
    std::string path;
    findPassing(true, path);
    return path;
}

void CFileList::GetFileInfo(TPtr<CRecord> record) {
    if (record) listing_->RecItem(record);
}

bool CFileList::Load(const char* name) { return listing_->Load(name); }

bool CFileList::Save(const char* name) { return listing_->Save(name); }
