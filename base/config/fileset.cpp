/*
 * Keeps a list of file entries and treats it as a set, next to helpers for file names, folders and
 * searches. GetFileNames fills the set from a directory; Union, Intersection, Difference and Later
 * combine it with another one, where two entries are the same when CFileItem::match finds their
 * names equal, whatever their directories. Later also gives entries the target directory that
 * CopyFiles needs, so it belongs between filling the sets and copying. CopyFiles then copies entry
 * by entry and reads the result back through CompareFile.
 */
#include "base/config/fileset.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/config/prefs.h"
#include "base/core/file.h"
#include "base/core/filelist.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/core/volmap.h"
#include "base/dom/xpath.h"
#include "platform/os/filecopy.h"

namespace {

// readStep asks for this many bytes at once, so a buffer handed to it must be at least this long.
constexpr uint32_t kCompareStep = 32768;
constexpr int32_t kNameAttempts = 1000;

bool isSep(char c) { return c == '/' || c == '\\'; }

// "\" read as "/", runs of "/" made one.
std::string systemPath(const char* name) {
    std::string path = name ? name : "";
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    // The backslashes are turned first, so that a mixed run such as "\/" also shrinks to one "/".
    Squeeze(path.data(), '/');
    // Squeeze shortens the text in place and the string does not notice; its length is taken anew
    // from the terminating zero, or leftover bytes would stay in the path.
    path.resize(std::strlen(path.c_str()));
    return path;
}

// Without a volume map the path comes back unchanged.
std::string withVolume(const std::string& path) {
    CVolMap* map = TheVolMap().Ptr();
    return map ? map->Vol2Drive(path.c_str()) : path;
}

// The entries of a ";" list; a ";" inside double quotes belongs to its entry.
std::vector<std::string> splitQuoted(const char* list) {
    // There is one entry from the start, so a null or empty list gives a single empty entry, which
    // FindFileInPath skips. The quotes themselves are dropped: a;"b;c";d gives a, b;c and d.
    std::vector<std::string> entries(1);
    bool quoted = false;
    for (const char* p = list ? list : ""; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == ';' && !quoted) {
            entries.emplace_back();
        } else {
            entries.back() += *p;
        }
    }
    return entries;
}

// A type key names a step of the preferences: it must be a plain element name, or a key from a
// script could reach other settings ("..", a predicate).
bool plainKey(const std::string& key) {
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool more = c == '-' || c == '.' || (c >= '0' && c <= '9');
        // Digits, "-" and "." are accepted only after the first character: "text-html" passes,
        // while ".." fails at once.
        if (!letter && (i == 0 || !more)) return false;
    }
    return !key.empty();
}

// An empty answer stands for a refused key, missing preferences and an unset list alike; FindFile
// takes it as the sign to try its next key.
std::string folderList(const std::string& key) {
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs || !plainKey(key)) return "";
    return prefs->GetStringPref("paths", (key + "/text()").c_str());
}

// A stored file time "|low|high" as the decimal count of ticks.
std::string ticksOf(const std::string& stored) {
    CRecord record(stored.c_str());
    record.SetQuotes(false);
    const uint64_t low = std::strtoull(record.GetField(1).c_str(), nullptr, 10);
    const uint64_t high = std::strtoull(record.GetField(2).c_str(), nullptr, 10);
    // The low half is cut to 32 bits so that it cannot spill into the high one. Example: low 5 and
    // high 1 give 4294967301.
    return std::to_string((high << 32) | (low & 0xFFFFFFFFu));
}

// The empty text is the failure answer, for an empty directory as well as for a path that does not
// fit. The directory's length is tested before strcpy because the buffer holds only sizeString
// bytes.
std::string joined(const char* directory, const char* name) {
    if (StrEmpty(directory) || std::strlen(directory) >= sizeString) return "";
    char path[sizeString];
    std::strcpy(path, directory);
    if (!CatPath(path, name, sizeString)) return "";
    return path;
}

// Reads the next step; the end of the file and a short last piece are not failures.
bool readStep(CFile& file, std::vector<char>& buffer, uint32_t& count) {
    count = 0;
    if (file.ReadBlock(buffer.data(), kCompareStep, &count)) return true;
    // A false from ReadBlock may only mean that less than a full step was left, so the error code
    // decides. The caller sees the end of the file as a count of 0.
    const uint32_t code = file.Error();
    return code == errEndOfFile || code == errFileShortRead;
}

}  // namespace

// ---- CFileItem ----

CFileItem::CFileItem() { SetTypeCode(kType); }

CFileItem::CFileItem(const char* fromDir, const char* name, const char* createSecs,
                     const char* modifySecs, uint32_t size, FileType kind)
    : fromDir_(fromDir ? fromDir : ""),
      name_(name ? name : ""),
      createSecs_(padded(createSecs)),
      modifySecs_(padded(modifySecs)),
      size_(size),
      kind_(kind) {
    SetTypeCode(kType);
}

// Leading zeros give the texts one width, so that comparing them as text orders them as numbers;
// Later depends on this, since "9" would otherwise sort after "10". The text may have at most
// kSecondsDigits characters, because the subtraction is unsigned.
std::string CFileItem::padded(const char* seconds) {
    std::string text = seconds ? seconds : "";
    TL_ASSERT(text.size() <= kSecondsDigits);
    return std::string(kSecondsDigits - text.size(), '0') + text;
}

// Takes a path and keeps its directory part. A null path, or one from which GetFilePath gets no
// directory, leaves the directory empty, and CopyFiles passes over such an entry.
void CFileItem::SetFromDir(const char* path) {
    char directory[sizeString];
    fromDir_ = path && ::GetFilePath(directory, path, sizeString) ? directory : "";
}

void CFileItem::SetCreateSecs(const char* seconds) {
    TL_ASSERT(!StrEmpty(seconds));
    createSecs_ = padded(seconds);
}

void CFileItem::SetModifySecs(const char* seconds) {
    TL_ASSERT(!StrEmpty(seconds));
    modifySecs_ = padded(seconds);
}

void CFileItem::SetCreateTime(const char* text) {
    TL_ASSERT(!StrEmpty(text));
    createTime_ = text;
}

void CFileItem::SetCreateDate(const char* text) {
    TL_ASSERT(!StrEmpty(text));
    createDate_ = text;
}

void CFileItem::SetModifyTime(const char* text) {
    TL_ASSERT(!StrEmpty(text));
    modifyTime_ = text;
}

void CFileItem::SetModifyDate(const char* text) {
    TL_ASSERT(!StrEmpty(text));
    modifyDate_ = text;
}

// The key must point to a CFileItem, as the cast checks nothing. Directory, size and times play no
// part: "a/X.txt" matches "b/x.TXT". Equal lengths are settled first, so one index serves both
// names.
bool CFileItem::match(void* key) {
    const auto* other = static_cast<CFileItem*>(key);
    if (!other || name_.size() != other->name_.size()) return false;
    for (size_t i = 0; i < name_.size(); ++i) {
        char a = name_[i];
        char b = other->name_[i];
        if (LwrChr(a) != LwrChr(b)) return false;
    }
    return true;
}

// ---- CFileOps: names ----

CFileOps::CFileOps() { SetTypeCode(kType); }

// The global function edits its text in place, so it gets a copy. The leading "::" matters:
// without it the method would call itself without end.
std::string CFileOps::CutFilePath(const char* name) {
    std::string copy = name ? name : "";
    ::CutFilePath(copy.data());
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

std::string CFileOps::GetFilePath(const char* name) {
    char path[sizeString];
    return name && ::GetFilePath(path, name, sizeString) ? path : "";
}

std::string CFileOps::CutExtension(const char* name) {
    std::string copy = name ? name : "";
    ::CutExtension(copy.data());
    copy.resize(std::strlen(copy.c_str()));
    return copy;
}

std::string CFileOps::GetExtension(const char* name) {
    char extension[sizeString];
    return name && ::GetExtension(name, extension, sizeString) ? extension : "";
}

// Example: "a/b", "c" and "txt" give "a/b/c.txt". A name that has a separator ignores the path,
// and one that has a "." keeps its own ending. A result of sizeString or more characters comes
// back empty, not cut.
std::string CFileOps::CatFileName(const char* path, const char* name, const char* extension) {
    if (StrEmpty(name)) return "";
    std::string result;
    if (!StrEmpty(path) && !std::strpbrk(name, "/\\")) {
        result = path;
        if (!isSep(result.back())) result += '/';
    }
    result += name;
    if (!StrEmpty(extension) && !std::strchr(name, '.')) {
        if (extension[0] != '.') result += '.';
        result += extension;
    }
    return result.size() < sizeString ? result : "";
}

std::string CFileOps::GetMimeType(const char* name) {
    std::string extension = GetExtension(name);
    CPreferences* prefs = CPreferences::GetInstance();
    if (extension.empty() || !prefs) return "path";
    LwrStr(extension.data());
    // The extension comes from a file name and may hold any character, so XPathLiteral makes the
    // literal instead of plain quotes around it.
    const std::string prefID = "mimemap[@ext=" + XPathLiteral(extension) + "]/@type";
    const std::string type = prefs->GetStringPref("mimemaps", prefID.c_str());
    // "path" stands for an unknown type and is also the key of the folder list FindFile tries
    // last.
    return type.empty() ? "path" : type;
}

bool CFileOps::FindFileInPath(const char* name, const char* directories, char* buffer,
                              int16_t size) {
    TL_ASSERT(buffer && size > 0);
    buffer[0] = '\0';
    if (StrEmpty(name) || std::strlen(name) >= sizeString) return false;
    for (const std::string& entry : splitQuoted(directories)) {
        const std::string directory = systemPath(entry.c_str());
        if (directory.empty()) continue;
        char candidate[sizeString];
        // CatName builds the path in place: the candidate goes in as the bare name and comes out
        // with the directory in front.
        std::strcpy(candidate, name);
        if (!CatName(directory.c_str(), candidate, nullptr, sizeString)) continue;
        const std::string path = withVolume(candidate);
        // A directory whose path does not fit is passed over and the search goes on with the next
        // one.
        if (path.size() >= size_t(size)) continue;
        std::strcpy(buffer, path.c_str());
        // After a false answer the buffer may still hold the last candidate tried, so only the
        // result tells whether a file was found.
        if (FileExists(buffer)) return true;
    }
    return false;
}

// The name is tried as it stands before any folder list is read. Then the type picks the list:
// "text/html" asks for "text-html", then "text", then "path", and the first list that is not empty
// is the only one searched.
std::string CFileOps::FindFile(const char* name, const char* key) {
    if (StrEmpty(name)) return "";
    const std::string direct = systemPath(withVolume(name).c_str());
    if (FileExists(direct.c_str())) return direct;
    std::string type = StrEmpty(key) ? GetMimeType(name) : key;
    // A "/" would make the type two steps of the preferences, and plainKey would refuse it.
    for (char& c : type) {
        if (c == '/') c = '-';
    }
    std::string list = folderList(type);
    if (list.empty()) list = folderList(type.substr(0, type.find('-')));
    if (list.empty()) list = folderList("path");
    char found[sizeLine];
    return FindFileInPath(name, list.c_str(), found, sizeLine) ? found : "";
}

bool CFileOps::MatchPattern(const char* pattern, const char* name) {
    return ::MatchPattern(pattern, name);
}

std::string CFileOps::CurrentDir() {
    char directory[sizeString];
    const int32_t length = GetCurrentDir(directory, sizeString);
    // A length of sizeString or more means the directory did not fit, and is answered like a
    // failure.
    return length > 0 && length < sizeString ? directory : "";
}

bool CFileOps::ChangeDisk(const char* path) {
    // A path without ":" as its second character is turned down before the system is asked.
    return path && std::strlen(path) >= 2 && path[1] == ':' && ::ChangeDisk(path);
}

// The error number is dropped here and in RemoveDir, ChangeDir and FileExists, so Error() keeps
// what an earlier call left.
bool CFileOps::MakeDir(const char* name) {
    uint32_t error = 0;
    return ::MakeDir(name, error);
}

bool CFileOps::RemoveDir(const char* name) {
    uint32_t error = 0;
    return ::RemoveDir(name, error);
}

bool CFileOps::ChangeDir(const char* name) {
    uint32_t error = 0;
    return ::ChangeDir(name, error);
}

bool CFileOps::FileExists(const char* name) {
    uint32_t error = 0;
    return ::FileExists(name, error);
}

// RenameFile, BackupFile and RemoveFile record the error number on success too, which replaces
// that of an earlier call.
bool CFileOps::RenameFile(const char* from, const char* to) {
    uint32_t error = 0;
    const bool ok = ::RenameFile(from, to, error);
    SetError(error);
    return ok;
}

bool CFileOps::BackupFile(const char* name, const char* extension) {
    uint32_t error = 0;
    const bool ok = ::BackupFile(name, extension, error);
    SetError(error);
    return ok;
}

bool CFileOps::RemoveFile(const char* name) {
    uint32_t error = 0;
    const bool ok = ::RemoveFile(name, error);
    SetError(error);
    return ok;
}

std::string CFileOps::MakeFileName(const char* pattern) {
    const char* hole = pattern ? std::strstr(pattern, "%d") : nullptr;
    if (!hole) return "";
    // The pattern is never used as a format: only its "%d" is filled.
    const std::string before(pattern, hole);
    const std::string after(hole + 2);
    // One generator per thread, seeded at its first use, needs no lock.
    thread_local std::minstd_rand random{std::random_device{}()};
    std::uniform_int_distribution<int32_t> draw(0, 32767);
    for (int32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
        // The largest product, 32767 * 32767 = 1073676289, still fits 32 bits. A draw of 5 turns
        // "tmp%d.txt" into "tmp163835.txt".
        const std::string name = before + std::to_string(draw(random) * 32767) + after;
        const std::string path = systemPath(name.c_str());
        int32_t error = 0;
        if (path.size() >= sizeString) return "";
        // The file is created, not just looked for, so the name is already taken when the caller
        // gets it. Only a name that exists is worth another draw; any other error ends the search.
        if (os::CreateNew(path.c_str(), error)) return name;
        if (error != EEXIST) return "";
    }
    return "";
}

// ---- CFileOps: file sets ----

CFileItem* CFileOps::ItemAt(int32_t n) {
    TPtr<CItem> item = Item(n);
    return item ? tlCast<CFileItem>(item).Ptr() : nullptr;
}

// Walks the list from its head and answers the first match, so a set operation takes time in
// proportion to the product of both sizes.
CFileItem* CFileOps::namesake(CFileItem* item) {
    for (CItem* i = HeadRaw(); i; i = i->NextRaw()) {
        if (i->match(item)) return static_cast<CFileItem*>(i);
    }
    return nullptr;
}

bool CFileOps::holds(CFileItem* item) { return namesake(item) != nullptr; }

void CFileOps::GetFileNames(const char* directory, const char* mask, FileType, bool recurse) {
    TPtr<CFileList> list = new CFileList;
    list->GetFileNames(StrEmpty(directory) ? "*" : directory, recurse, ftFile);
    // A mask that is refused adds nothing, and the entries already in the set stay.
    if (!list->SetMask(mask)) return;
    TPtr<CRecord> record = new CRecord;
    for (std::string path = list->GetFirstName(); !path.empty(); path = list->GetNextName()) {
        // One record serves all files and describes the file the list stands at, so it must be
        // read out before GetNextName moves on.
        list->GetFileInfo(record);
        record->SetQuotes(false);
        // Fields 2 to 4 hold the creation date, time and stored file time, 5 to 7 the same for the
        // last change, and 8 the size. Nothing here asks whether the name is already in the set,
        // so files of the same name from different folders all go in.
        TPtr<CFileItem> item = new CFileItem(
            GetFilePath(path.c_str()).c_str(), CutFilePath(path.c_str()).c_str(),
            ticksOf(record->GetField(4)).c_str(), ticksOf(record->GetField(7)).c_str(),
            uint32_t(std::strtoul(record->GetField(8).c_str(), nullptr, 10)), ftBoth);
        item->SetCreateTime(record->GetField(3).c_str());
        item->SetCreateDate(record->GetField(2).c_str());
        item->SetModifyTime(record->GetField(6).c_str());
        item->SetModifyDate(record->GetField(5).c_str());
        Insert(item, atTail);
    }
}

TPtr<CRecord> CFileOps::GetFileInfo(const char* name) {
    TPtr<CRecord> record = new CRecord;
    if (StrEmpty(name)) return record;
    TPtr<CFileList> list = new CFileList;
    const std::string directory = GetFilePath(name);
    list->GetFileNames(directory.empty() ? "*" : directory.c_str(), false, ftFile);
    // GetFirstName has to run first: it puts the list at the file GetFileInfo then describes. When
    // nothing matches, the record goes back as it was created.
    if (list->SetMask(CutFilePath(name).c_str()) && !list->GetFirstName().empty())
        list->GetFileInfo(record);
    return record;
}

void CFileOps::Union(TPtr<CFileOps> other) {
    if (!other || other.Ptr() == this) return;
    for (CItem* i = other->HeadRaw(); i; i = i->NextRaw()) {
        auto* entry = tlCast<CFileItem>(i).Ptr();
        // Entries added a moment ago count as well, so a name that occurs twice in the other set
        // is added once.
        if (holds(entry)) continue;
        // A new item goes in and the other set keeps its own. It takes over directory, name,
        // seconds, size and type, but not the target directory.
        Insert(new CFileItem(entry->GetFromDir().c_str(), entry->GetName().c_str(),
                             entry->GetCreateSecs().c_str(), entry->GetModifySecs().c_str(),
                             entry->GetSize(), entry->GetType()),
               atTail);
    }
}

void CFileOps::Intersection(TPtr<CFileOps> other) {
    if (!other || other.Ptr() == this) return;
    // Runs from the last entry to the first, because a removal renumbers only the entries behind
    // it: with 3 removed, 1 and 2 are still in place.
    for (int32_t n = Number(); n >= 1; --n) {
        if (!other->holds(ItemAt(n))) {
            GotoItem(n);
            Remove(atAfter, true);
        }
    }
}

void CFileOps::Difference(TPtr<CFileOps> other) {
    if (!other) return;
    // A set without its own entries is empty, so no names need comparing.
    if (other.Ptr() == this) {
        Flush();
        return;
    }
    for (int32_t n = Number(); n >= 1; --n) {
        if (other->holds(ItemAt(n))) {
            GotoItem(n);
            Remove(atAfter, true);
        }
    }
}

void CFileOps::Later(TPtr<CFileOps> other, bool bothWays) {
    if (!other) return;
    // Entries without a namesake in the other set are removed for good; what stays has a file on
    // both sides to compare.
    Intersection(other);
    for (CItem* i = HeadRaw(); i; i = i->NextRaw()) {
        auto* entry = tlCast<CFileItem>(i).Ptr();
        const CFileItem* peer = other->namesake(entry);
        if (!peer || peer == entry) continue;
        // Example: an entry from "a/" newer than its peer in "b/" gets the target "b/". If it is
        // older, bothWays turns the direction round, from "b/" to "a/"; without bothWays it is
        // left alone, as are files of equal time.
        const int order = entry->GetModifySecs().compare(peer->GetModifySecs());
        if (order > 0) {
            entry->SetToDir(peer->GetFromDir().c_str());
        } else if (order < 0 && bothWays) {
            // The peer's directory ends in "/": its directory part is itself.
            const std::string own = entry->GetFromDir();
            entry->SetToDir(own.c_str());
            entry->SetFromDir(peer->GetFromDir().c_str());
        }
    }
}

// Answers 0 for success, otherwise an error number. ENAMETOOLONG also covers an empty directory,
// since joined gives the same empty text for it.
int32_t CFileOps::CopyFileA(const char* fromDir, const char* toDir, const char* name) {
    const std::string from = joined(fromDir, name);
    const std::string to = joined(toDir, name);
    if (from.empty() || to.empty()) return ENAMETOOLONG;
    int32_t error = 0;
    os::CopyFile(from.c_str(), to.c_str(), error);
    return error;
}

// Each file is named by its own directory: a search path would find whichever file comes
// first, not the copy just made.
int32_t CFileOps::CompareFile(const char* firstDir, const char* secondDir, const char* name) {
    TPtr<CFile> first = new CFile(joined(firstDir, name).c_str());
    TPtr<CFile> second = new CFile(joined(secondDir, name).c_str());
    if (!first->OpenInput()) return cmpFirstOpen;
    if (!second->OpenInput()) {
        first->Close();
        return cmpSecondOpen;
    }
    std::vector<char> a(kCompareStep);
    std::vector<char> b(kCompareStep);
    int32_t result = cmpSame;
    // Failed reads are sorted out before the counts, and the counts before the bytes, so memcmp
    // sees only two good pieces of equal length. Two equal files of 40000 bytes take steps of
    // 32768, 7232 and 0; with one byte more in the second, the counts 7232 and 7233 end the loop
    // with cmpCounts.
    for (;;) {
        uint32_t countA = 0;
        uint32_t countB = 0;
        if (!readStep(*first, a, countA)) {
            result = cmpFirstRead;
        } else if (!readStep(*second, b, countB)) {
            result = cmpSecondRead;
        } else if (countA != countB) {
            result = cmpCounts;
        } else if (countA == 0) {
            result = cmpSame;
        } else if (std::memcmp(a.data(), b.data(), countA) != 0) {
            result = cmpBytes;
        } else {
            continue;
        }
        break;
    }
    first->Close();
    second->Close();
    return result;
}

bool CFileOps::CopyFiles() {
    for (CItem* i = HeadRaw(); i; i = i->NextRaw()) {
        auto* entry = tlCast<CFileItem>(i).Ptr();
        const char* from = entry->GetFromDir().c_str();
        const char* to = entry->GetToDir().c_str();
        const char* name = entry->GetName().c_str();
        // An entry without a source or a target has nothing to copy and does not count as a
        // failure.
        if (!*from || !*to) continue;
        // The first copy that fails or differs ends the run; files copied before it stay where
        // they are.
        if (CopyFileA(from, to, name) != 0 || CompareFile(from, to, name) != cmpSame) return false;
    }
    return true;
}

// Logs the entries numbered from 1, as ItemAt counts them, and answers false whatever the list
// holds.
bool CFileOps::Dump() {
    int32_t n = 0;
    for (CItem* i = HeadRaw(); i; i = i->NextRaw()) {
        auto* entry = tlCast<CFileItem>(i).Ptr();
        SysLog::Log('D', "CFileOps: (%d) from=%s, to=%s, name=%s, size=%u", ++n,
                    entry->GetFromDir().c_str(), entry->GetToDir().c_str(),
                    entry->GetName().c_str(), entry->GetSize());
    }
    return false;
}
