/*
 * Takes file names apart, joins them again, wraps the system's file calls and walks a directory
 * one matching entry at a time. The wrappers that take a name pass it through systemName first and
 * hand the system's answer back through report. CatName, CatPath and ParseName build their result
 * in a std::string and touch the caller's name only once it is known to fit. A search keeps its
 * current entry in the CSearchFile object: FindFirstName loads the first one kept, FindNextName
 * overwrites it with the next, GetSearchData formats it, and an open search must be closed before
 * FindFirstName is called again.
 */
#include "base/core/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/core/record.h"
#include "base/core/strings.h"
#include "platform/os/fileops.h"

namespace {

// The directory bit of an entry's attributes, as the original platform numbers it.
constexpr uint32_t kDirectoryAttribute = 0x10;

bool isPathSep(char c) { return c == '/' || c == '\\'; }

void toSlashes(std::string& text) {
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
}

std::string slashed(const char* text) {
    std::string copy = text ? text : "";
    toSlashes(copy);
    return copy;
}

// Position just after the last separator (0 without one).
size_t fileStart(std::string_view name) {
    // i stays one past the character looked at, so the unsigned count stops at 0 without wrapping;
    // "a/b.txt" gives 2.
    for (size_t i = name.size(); i > 0; --i) {
        if (isPathSep(name[i - 1])) return i;
    }
    return 0;
}

// The "." of the extension, or npos: the last "." of the last component, not its first character.
size_t extensionDot(std::string_view name) {
    const size_t start = fileStart(name);
    const size_t dot = name.rfind('.');
    // The one comparison rules out a dot in a directory ("a.b/c": dot 1, start 4) and a leading
    // dot ("a/.rc": dot 2, start 2); "a/b.c" passes with dot 3.
    return (dot == std::string_view::npos || dot <= start) ? std::string_view::npos : dot;
}

// Strictly less leaves room for the terminator: 9 characters fit a size of 10, 10 do not. The sign
// is tested first, as a negative size would turn into a huge size_t.
bool fits(size_t length, int32_t size) { return size > 0 && length < size_t(size); }

// Copies the text when it fits; else the buffer becomes empty.
bool copyOut(char* buffer, int32_t size, std::string_view text) {
    if (!fits(text.size(), size)) {
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

// A name for a file-system call: false for an empty name (error untouched) or one too long.
bool systemName(const char* name, std::string& out, uint32_t& error) {
    if (StrEmpty(name)) return false;
    if (std::strlen(name) >= sizeString) {
        error = ENAMETOOLONG;
        return false;
    }
    out = slashed(name);
    return true;
}

bool report(bool ok, int32_t osError, uint32_t& error) {
    // Written on success too, so whatever error held before the call is lost once the system has
    // been asked.
    error = uint32_t(osError);
    return ok;
}

// The file system's wildcards: "*" any run of characters, "?" one character.
bool wildMatch(const char* pattern, const char* name) {
    // Only the latest star is ever retried: on a mismatch its run grows by one character and
    // matching restarts behind it. With "*.txt" and "a.b.txt" the run first stops at "a", fails at
    // "b", and grows to "a.b". Earlier stars need no retry, because the latest one can take any
    // extra characters.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// Date and time of a file time as the original platform's file dates show them: local time,
// seconds in steps of two, years 1980 to 2107.
void stamp(uint64_t fileTime, std::string& date, std::string& time) {
    os::CivilTime t = os::LocalCivilTime(fileTime);
    // The limits replace the whole time and not just the year, so any time in 1975 shows as
    // 1/01/1980 0:00:00.
    if (t.year < 1980) t = os::CivilTime{1980, 1, 1, 0, 0, 0};
    if (t.year > 2107) t = os::CivilTime{2107, 12, 31, 23, 59, 58};
    char buffer[sizeName];
    DateStr(t.year, t.month, t.day, buffer, sizeName);
    date = buffer;
    // Integer division drops the odd second: 59 becomes 58.
    TimeStr(t.hour, t.minute, t.second / 2 * 2, buffer, sizeName);
    time = buffer;
}

// Writes the low 32 bits first, then the high ones, both in decimal: 0x100000002 becomes "|2|1".
std::string storedTime(uint64_t fileTime) {
    char buffer[sizeName];
    std::snprintf(buffer, sizeof buffer, "|%u|%u", uint32_t(fileTime), uint32_t(fileTime >> 32));
    return buffer;
}

}  // namespace

void DateStr(int32_t year, int32_t month, int32_t day, char* buffer, int16_t size) {
    // With a four-digit year the longest text, such as "12/31/2107", takes 10 characters and the
    // terminator.
    TL_ASSERT(buffer && size >= 11);
    std::snprintf(buffer, size_t(size), "%d/%02d/%d", month, day, year);
}

void TimeStr(int32_t hour, int32_t minute, int32_t second, char* buffer, int16_t size) {
    TL_ASSERT(buffer && size >= 11);
    std::snprintf(buffer, size_t(size), "%d:%02d:%02d", hour, minute, second);
}

void CutDrive(char* name) {
    TL_ASSERT(name);
    char* colon = std::strchr(name, ':');
    // A colon at position 0 counts only when another follows: ":a" stays whole, while ":a:b"
    // becomes "a:b".
    if (!colon || (colon == name && !std::strchr(colon + 1, ':'))) return;
    // The two ranges overlap, which memcpy does not allow; the + 1 moves the terminator along.
    std::memmove(name, colon + 1, std::strlen(colon + 1) + 1);
}

void GetDrive(char* drive, const char* name, int16_t size) {
    TL_ASSERT(drive);
    TL_ASSERT(name);
    if (size <= 0) return;
    drive[0] = '\0';
    const char* colon = std::strchr(name, ':');
    if (!colon || colon == name) return;
    // A drive too long for the buffer is cut, not refused: "disk:x" with size 3 gives "di".
    const size_t length = std::min(size_t(colon - name), size_t(size - 1));
    std::memcpy(drive, name, length);
    drive[length] = '\0';
}

void CutFilePath(char* name) {
    TL_ASSERT(name);
    const size_t start = fileStart(name);
    if (start > 0) std::memmove(name, name + start, std::strlen(name + start) + 1);
}

bool GetFilePath(char* path, const char* name, int16_t size) {
    TL_ASSERT(name);
    // Without a buffer there is nothing to fill, and that counts as success.
    if (!path) return true;
    const std::string copy = slashed(name);
    return copyOut(path, size, std::string_view(copy).substr(0, fileStart(copy)));
}

int16_t CutExtension(char* name) {
    TL_ASSERT(name);
    const size_t dot = extensionDot(name);
    // The position must fit the return type, so a dot beyond 32767 is left uncut. A returned 0 is
    // unambiguous, as extensionDot finds no dot at position 0.
    if (dot == std::string_view::npos || dot > size_t(INT16_MAX)) return 0;
    name[dot] = '\0';
    return int16_t(dot);
}

bool GetExtension(const char* name, char* extension, int16_t size) {
    TL_ASSERT(name);
    TL_ASSERT(extension);
    const std::string_view text(name);
    const size_t dot = extensionDot(text);
    // The dot is left out, so "a." and "a" both give an empty extension.
    return copyOut(extension, size, dot == std::string_view::npos ? "" : text.substr(dot + 1));
}

bool ParseName(char* path, char* name, char* extension, int16_t pathSize, int16_t extSize) {
    TL_ASSERT(name);
    if (path && pathSize > 0) path[0] = '\0';
    if (extension && extSize > 0) extension[0] = '\0';
    std::string copy = slashed(name);
    std::string ext;
    const size_t dot = extensionDot(copy);
    // The extension comes off before the directory is split: "dir/book.kpf" has its dot at 8,
    // which leaves "dir/book", then start 4, path "dir/" and name "book".
    if (dot != std::string::npos) {
        ext = copy.substr(dot + 1);
        copy.resize(dot);
    }
    const size_t start = fileStart(copy);
    // Both outputs are measured before either is written, so a refusal leaves them empty and the
    // name as it was.
    if ((extension && !fits(ext.size(), extSize)) || (path && !fits(start, pathSize))) return false;
    if (extension) copyOut(extension, extSize, ext);
    if (path) copyOut(path, pathSize, std::string_view(copy).substr(0, start));
    // The bare name is never longer than the text it came from, so it fits where that stood.
    std::strcpy(name, copy.c_str() + start);
    return true;
}

bool CatName(const char* path, char* name, const char* extension, int16_t size) {
    TL_ASSERT(name);
    if (!*name) return false;
    std::string work;
    if (!StrEmpty(path) && !isPathSep(name[0])) {
        work = path;
        if (!isPathSep(work.back())) work += '/';
    }
    work += name;
    // Here a leading dot counts too, unlike in extensionDot: ".rc" gets no extension. Only the
    // last component is searched, so "a.b/c" with "kpf" becomes "a.b/c.kpf".
    const bool hasDot = std::strchr(name + fileStart(name), '.') != nullptr;
    if (!StrEmpty(extension) && !hasDot) {
        if (extension[0] != '.') work += '.';
        work += extension;
    }
    toSlashes(work);
    // Tested ahead of copyOut, which would empty the name on a refusal instead of keeping it.
    if (!fits(work.size(), size)) return false;
    return copyOut(name, size, work);
}

bool CatPath(char* path, const char* name, int16_t size) {
    TL_ASSERT(path);
    // An empty path stays empty and does not take the name, yet the call succeeds.
    if (!*path || StrEmpty(name)) return true;
    std::string work = path;
    if (!isPathSep(work.back())) work += '/';
    work += name;
    toSlashes(work);
    if (!fits(work.size(), size)) return false;
    return copyOut(path, size, work);
}

std::string InFolder(std::string_view folder, std::string_view name, FolderEnd end) {
    std::string joined(folder);
    // With FolderEnd::slash a closing backslash does not part, so "a\" and "b" join as "a\/b".
    const bool parted = folder.empty() || folder.back() == '/' ||
                        (end == FolderEnd::slashOrBackslash && folder.back() == '\\');
    if (!parted) joined += '/';
    return joined.append(name);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Only "/" is looked for, and the result drops it: "a/b.txt" gives "a".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void MakeFileName(char* buffer, int16_t size) { GetID(buffer, size); }

bool MatchPattern(const char* pattern, const char* name) {
    // Tested before the name, so an empty mask matches even an empty name; any other mask, "*"
    // included, refuses one.
    if (StrEmpty(pattern)) return true;
    if (StrEmpty(name)) return false;
    // There is no going back as in wildMatch: a star stops at the first dot. "*.txt" refuses
    // "a.b.txt", because the star takes "a" and "t" then meets "b".
    while (*pattern && *name) {
        if (*pattern == '*') {
            if (pattern[1] && pattern[1] != '.') return false;
            while (*name && *name != '.') ++name;
            ++pattern;
        } else if (*pattern == '?' || AsciiUpper(*pattern) == AsciiUpper(*name)) {
            ++pattern;
            ++name;
        } else {
            return false;
        }
    }
    // A star at the end also takes an empty rest.
    while (*pattern == '*') ++pattern;
    // Both texts must be used up: "*.*" refuses "book", since ".*" is left over when the name
    // ends.
    return !*pattern && !*name;
}

int32_t GetCurrentDir(char* buffer, int32_t size) {
    TL_ASSERT(buffer);
    std::string directory;
    int32_t error = 0;
    if (size > 0) buffer[0] = '\0';
    if (!os::CurrentDir(directory, error)) return 0;
    // The value is then larger than size, which tells it from a length: "/home" with size 4 gives
    // 6.
    if (!copyOut(buffer, size, directory)) return int32_t(directory.size() + 1);
    return int32_t(directory.size());
}

bool ChangeDisk(const char*) { return true; }

bool MakeDir(const char* name, uint32_t& error) {
    std::string path;
    int32_t osError = 0;
    // A refused name never reaches the system, so error then holds ENAMETOOLONG or, for an empty
    // name, its old value.
    if (!systemName(name, path, error)) return false;
    const bool ok = os::MakeDir(path.c_str(), osError);
    return report(ok, osError, error);
}

bool RemoveDir(const char* name, uint32_t& error) {
    std::string path;
    int32_t osError = 0;
    if (!systemName(name, path, error)) return false;
    const bool ok = os::RemoveDir(path.c_str(), osError);
    return report(ok, osError, error);
}

bool ChangeDir(const char* name, uint32_t& error) {
    std::string path;
    int32_t osError = 0;
    if (!systemName(name, path, error)) return false;
    const bool ok = os::ChangeDir(path.c_str(), osError);
    return report(ok, osError, error);
}

bool FileExists(const char* name, uint32_t& error) {
    std::string path;
    int32_t osError = 0;
    if (!systemName(name, path, error)) return false;
    const bool ok = os::Exists(path.c_str(), osError);
    return report(ok, osError, error);
}

bool FileIdentity(const char* name, uint64_t& device, uint64_t& file, uint32_t& error) {
    // Cleared before the name is checked, so each false return leaves both at 0.
    device = file = 0;
    std::string path;
    int32_t osError = 0;
    if (!systemName(name, path, error)) return false;
    os::FileInfo info;
    const bool ok = os::GetFileInfo(path.c_str(), info, osError);
    if (ok) {
        device = info.device;
        file = info.inode;
    }
    return report(ok, osError, error);
}

bool RenameFile(const char* from, const char* to, uint32_t& error) {
    std::string oldPath;
    std::string newPath;
    int32_t osError = 0;
    // Both names are tested for emptiness first; otherwise an overlong from would set error
    // although to is empty.
    if (StrEmpty(from) || StrEmpty(to)) return false;
    if (!systemName(from, oldPath, error) || !systemName(to, newPath, error)) return false;
    const bool ok = os::Rename(oldPath.c_str(), newPath.c_str(), osError);
    return report(ok, osError, error);
}

bool RemoveFile(const char* name, uint32_t& error) {
    std::string path;
    int32_t osError = 0;
    if (!systemName(name, path, error)) return false;
    const bool removed = os::RemoveFile(path.c_str(), osError);
    // A missing file counts as removed, but error still receives ENOENT, so go by the return
    // value.
    return report(removed || osError == ENOENT, osError, error);
}

bool BackupFile(const char* name, const char* extension, uint32_t& error) {
    std::string path;
    if (!systemName(name, path, error)) return false;
    std::string backup = path;
    const size_t dot = extensionDot(backup);
    if (dot != std::string::npos) backup.resize(dot);
    // The dot is added only when the extension brings none. Without an extension the backup of
    // "book.kpf" is "book.".
    if (StrEmpty(extension) || extension[0] != '.') backup += '.';
    if (extension) backup += extension;
    // Removing the "older backup" would remove the file itself.
    if (backup == path) {
        error = EINVAL;
        return false;
    }
    // The old backup has to go first, because RenameFile does not replace a file. When there was
    // none, the ENOENT left in error is overwritten by the rename.
    if (!RemoveFile(backup.c_str(), error)) return false;
    return RenameFile(path.c_str(), backup.c_str(), error);
}

PathLookup LookUpInPathList(const char* name, const char* list, bool unquote, int16_t size) {
    PathLookup lookup;
    // The length test also covers the strcpy into candidate below.
    if (StrEmpty(name) || std::strlen(name) >= sizeString) return lookup;
    const std::string text = list ? list : "";
    // begin may equal the text's length, which yields one empty last entry that is skipped; begin
    // then moves past the end and the loop stops.
    for (size_t begin = 0; !lookup.found && begin <= text.size();) {
        size_t end = text.find(';', begin);
        if (end == std::string::npos) end = text.size();
        std::string directory = slashed(text.substr(begin, end - begin).c_str());
        begin = end + 1;
        // The list is already split here, so a ";" inside quotes still parts two entries. Each
        // quote is dropped by itself, even without a partner.
        if (unquote && !directory.empty() && directory.front() == '"') directory.erase(0, 1);
        if (unquote && !directory.empty() && directory.back() == '"') directory.pop_back();
        if (directory.empty()) continue;
        ++lookup.directories;
        // Squeeze works on the characters in place, so the string's own length is taken anew from
        // the terminator.
        Squeeze(directory.data(), '/');
        directory.resize(std::strlen(directory.c_str()));
        char candidate[sizeString];
        std::strcpy(candidate, name);
        // The limit never exceeds the candidate buffer, whatever size is passed. An absolute name
        // ignores the directory, so each entry then tries the same file.
        if (!CatName(directory.c_str(), candidate, nullptr, std::min(size, int16_t(sizeString))))
            continue;
        lookup.path = candidate;
        uint32_t error = 0;
        lookup.found = FileExists(candidate, error);
    }
    return lookup;
}

bool FindFileInPath(const char* name, const char* directories, char* result, int16_t size) {
    TL_ASSERT(result);
    if (size > 0) result[0] = '\0';
    const PathLookup lookup = LookUpInPathList(name, directories, false, size);
    // Fits without a check, as CatName accepted the path only within this same size.
    if (!lookup.path.empty()) std::strcpy(result, lookup.path.c_str());
    return lookup.found;
}

FileType GetFileType(const char* name) {
    std::string path;
    uint32_t error = 0;
    // Any failure ends as ftFile, so that value does not show that the file exists.
    if (!systemName(name, path, error)) return ftFile;
    os::FileInfo info;
    int32_t osError = 0;
    return os::GetFileInfo(path.c_str(), info, osError) && info.directory ? ftDir : ftFile;
}

void GetFileInfo(const char* name, TPtr<CRecord> record) {
    std::string path;
    uint32_t error = 0;
    if (!record || !systemName(name, path, error)) return;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    CSearchFile search;
    // Trailing slashes had to go first: "dir/" would give an empty pattern and find nothing. A
    // name with "*" or "?" acts as a pattern, and its first match fills the record.
    if (search.FindFirstName(path.c_str(), ftBoth)) {
        // GetSearchData starts its record anew with its own delimiter, so a temporary one takes
        // that and the caller's only receives the nine fields.
        TPtr<CRecord> entry = new CRecord;
        search.GetSearchData(entry);
        for (int16_t i = 1; i <= 9; ++i) record->PutField(i, entry->GetField(i).c_str());
    }
    search.CloseFind();
}

// Swaps each position with one chosen by the key. Key "a" (97) on "abc" gives partners 1, 2 and 0,
// hence "bac", "bca", "acb". The terminator never moves, so Decrypt sees the same length.
void Encrypt(const char* key, char* text) {
    const size_t keyLength = key ? std::strlen(key) : 0;
    const size_t length = text ? std::strlen(text) : 0;
    if (!keyLength || !length) return;
    for (size_t i = 0; i < length; ++i) {
        const size_t j = (i + static_cast<unsigned char>(key[i % keyLength])) % length;
        std::swap(text[i], text[j]);
    }
}

void Decrypt(const char* key, char* text) {
    const size_t keyLength = key ? std::strlen(key) : 0;
    const size_t length = text ? std::strlen(text) : 0;
    if (!keyLength || !length) return;
    // The same swaps in reverse order, each undoing itself: "acb" goes back through "bca" and
    // "bac" to "abc".
    for (size_t i = length; i-- > 0;) {
        const size_t j = (i + static_cast<unsigned char>(key[i % keyLength])) % length;
        std::swap(text[i], text[j]);
    }
}

// The open directory (null for a name without wildcards, looked up once) and what it seeks.
struct CSearchFile::Search {
    os::DirectoryList dir;
    // Set when the listing has ended or could not be opened, or when the single name has been
    // looked up.
    bool done = false;
    std::string directory;
    std::string pattern;

    std::string pathOf(const std::string& name) const {
        return directory == "/" ? "/" + name : directory + "/" + name;
    }
};

CSearchFile::CSearchFile() { SetTypeCode(kType); }

// Defined after Search, because the unique_ptr needs the complete type to delete it.
CSearchFile::~CSearchFile() { CloseFind(); }

bool CSearchFile::FindFirstName(const char* pattern, FileType kind) {
    TL_ASSERT_AS(!search_, "!searchHandle");
    // An entry is skipped when its masked bits equal skipValue_: ftFile skips a set directory bit,
    // ftDir a clear one, and a zero mask skips nothing.
    skipMask_ = (kind == ftFile || kind == ftDir) ? kDirectoryAttribute : 0;
    skipValue_ = kind == ftFile ? kDirectoryAttribute : 0;
    if (StrEmpty(pattern) || std::strlen(pattern) >= sizeString) return false;
    const std::string text = slashed(pattern);
    const size_t start = fileStart(text);
    search_ = std::make_unique<Search>();
    search_->pattern = text.substr(start);
    search_->directory = start == 0 ? "." : (start == 1 ? "/" : text.substr(0, start - 1));
    if (search_->pattern.find_first_of("*?") != std::string::npos) {
        int32_t error = 0;
        // Without done, next() would take the unopened directory for a search without wildcards
        // and look up the pattern as a name.
        if (!search_->dir.Open(search_->directory.c_str(), error)) search_->done = true;
    }
    if (!search_->pattern.empty() && next()) return true;
    // Closing here lets the caller start another search right after a failed one.
    CloseFind();
    return false;
}

bool CSearchFile::FindNextName() { return search_ && next(); }

bool CSearchFile::next() {
    Search& s = *search_;
    while (!s.done) {
        std::string name;
        bool directory = false;
        if (s.dir.IsOpen()) {
            int32_t error = 0;
            if (!s.dir.Next(name, directory, error)) {
                s.done = true;
                break;
            }
            if (!wildMatch(s.pattern.c_str(), name.c_str())) continue;
        } else {
            // Set before the lookup, so a name without wildcards is tried once, even when keep()
            // rejects it.
            s.done = true;
            name = s.pattern;
        }
        os::FileInfo info;
        int32_t error = 0;
        const bool known = os::GetFileInfo(s.pathOf(name).c_str(), info, error);
        // Only a listed entry without status (a dangling link) stands without it.
        if (!known && !s.dir.IsOpen()) break;
        // Loaded before keep() decides, so after a false return the fields may belong to a skipped
        // entry.
        name_ = name;
        attributes_ = (known ? info.directory : directory) ? kDirectoryAttribute : 0;
        size_ = info.size;
        creationTime_ = info.creationTime;
        writeTime_ = info.writeTime;
        if (keep()) return true;
    }
    return false;
}

// A zero mask needs its own test: 0 != 0 is false and would reject every entry.
bool CSearchFile::keep() { return !skipMask_ || (attributes_ & skipMask_) != skipValue_; }

void CSearchFile::GetSearchData(TPtr<CRecord> record) {
    if (!record) return;
    record->NewRecord(9, "\xFF");
    record->SetQuotes(false);
    std::string created[2];
    std::string written[2];
    stamp(creationTime_, created[0], created[1]);
    stamp(writeTime_, written[0], written[1]);
    // Each time goes in twice, readable from stamp and exact from storedTime. The size keeps its
    // low 32 bits.
    const std::string fields[9] = {
        name_,
        created[0],
        created[1],
        storedTime(creationTime_),
        written[0],
        written[1],
        storedTime(writeTime_),
        std::to_string(uint32_t(size_)),
        (attributes_ & kDirectoryAttribute) ? "dir" : "data",
    };
    for (int16_t i = 0; i < 9; ++i) record->PutField(int16_t(i + 1), fields[i].c_str());
}

// Does nothing without an open search, which the destructor and GetFileInfo rely on; the current
// entry's fields stay.
void CSearchFile::CloseFind() { search_.reset(); }
