#include "base/core/file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "platform/os/file.h"
#include "platform/os/fileops.h"
#include "platform/os/plainfile.h"

namespace {

// What the byte and line readers answer besides a byte.
constexpr int32_t kGot = 0;
constexpr int32_t kNoByte = -1;  // the end of the file
constexpr int32_t kFailed = -2;  // the system refused the read

// Bytes read ahead for lines and characters, allocated on the first such read.
constexpr uint32_t kAheadSize = 64 * 1024;
// No read limit set.
constexpr uint64_t kNoLimit = UINT64_MAX;

// Block reads shorter than this are served from a window of this size read ahead, so that a
// stored list or descriptor costs one system call per window rather than one per field.
constexpr uint32_t kBlockAhead = 4 * 1024;

// The largest piece handed to one system write.
constexpr size_t kWritePiece = size_t(1) << 30;

bool isLineEnd(int32_t c) { return c == '\r' || c == '\n' || c == '\0'; }

// The byte that makes a two-byte line end with the given one (CR LF, LF CR).
int32_t pairOf(int32_t end) { return end == '\r' ? '\n' : '\r'; }

// "\" read as "/", and a run of separators as one.
std::string normalised(const char* name) {
    std::string result;
    result.reserve(std::strlen(name));
    for (const char* p = name; *p; ++p) {
        const char c = *p == '\\' ? '/' : *p;
        if (c == '/' && !result.empty() && result.back() == '/') continue;
        result += c;
    }
    return result;
}

// The directory in front of the name, unless the name is absolute.
std::string inDirectory(const std::string& directory, const std::string& name) {
    return !name.empty() && name[0] == '/' ? name : InFolder(directory, name);
}

bool fileExists(const std::string& name) {
    int32_t error = 0;
    return !name.empty() && os::Exists(name.c_str(), error);
}

// Date, time of day and stored low word of a file time, as the original platform's file-date
// words hold them: local time, years 1980 to 2107, seconds in steps of two.
void putStamp(CRecord& record, int16_t field, uint64_t fileTime) {
    os::CivilTime t = os::LocalCivilTime(fileTime);
    if (t.year < 1980) t = os::CivilTime{1980, 1, 1, 0, 0, 0};
    if (t.year > 2107) t = os::CivilTime{2107, 12, 31, 23, 59, 58};
    char text[sizeName];
    DateStr(t.year, t.month, t.day, text, sizeName);
    record.PutField(field, text);
    TimeStr(t.hour, t.minute, t.second / 2 * 2, text, sizeName);
    record.PutField(int16_t(field + 1), text);
    std::snprintf(text, sizeof text, "%" PRId32, int32_t(uint32_t(os::LocalFileTime(fileTime))));
    record.PutField(int16_t(field + 2), text);
}

}  // namespace

// The open file. Copies made while it is open share it, with its read-ahead bytes.
struct CFile::Opened {
    os::File file;
    // Cleared by the first Close of any object sharing it.
    bool open = true;
    // Bytes read from the file and not yet handed out: ahead[next] to ahead[end - 1]. The
    // system's position is end - next bytes beyond the file object's position.
    std::unique_ptr<char[]> ahead;
    uint32_t next = 0;
    uint32_t end = 0;
    // The bytes reads may still hand out before they meet the read limit (LimitReads).
    uint64_t left = kNoLimit;
};

CFile::CFile() : lock_(new CCriticalSection) { SetTypeCode(kType); }

CFile::CFile(const char* name) : CFile(name, nullptr, false) {}

CFile::CFile(const char* name, const char* searchPath, bool keep) : CFile() {
    TL_ASSERT_AS(name, "_name");
    keep_ = keep;
    resolve(name, searchPath);
}

CFile::CFile(TPtr<CFile> other) {
    SetTypeCode(kType);
    TL_ASSERT(other);
    name_ = other->name_;
    stdInOut_ = other->stdInOut_;
    keep_ = other->keep_;
    exists_ = other->exists_;
    fileIsOpen_ = other->fileIsOpen_;
    writing_ = other->writing_;
    lock_ = other->lock_;
    opened_ = other->opened_;
}

CFile::~CFile() {
    if (fileIsOpen_) Close();
}

// Without a search list an existing file gets its full name; with one, the current directory
// and then the list's directories are tried, and the first that holds the file gives its name.
// A name that is found nowhere stays as given.
void CFile::resolve(const char* name, const char* searchPath) {
    name_ = normalised(name);
    if (EqualNoCase(name_, "stdin")) {
        stdInOut_ = stdIn;
        exists_ = true;
        return;
    }
    if (EqualNoCase(name_, "stdout")) {
        stdInOut_ = stdOut;
        return;
    }
    if (StrEmpty(searchPath)) {
        if (!fileExists(name_)) return;
        exists_ = true;
        std::string directory;
        int32_t error = 0;
        if (os::CurrentDir(directory, error)) name_ = inDirectory(directory, name_);
        return;
    }
    const PathLookup lookup =
        LookUpInPathList(name_.c_str(), (std::string(".;") + searchPath).c_str(), true);
    if (!lookup.found) return;
    name_ = lookup.path;
    exists_ = true;
}

void CFile::setupFile(const char* name, const char* directories) {
    TL_ASSERT_AS(name, "_name");
    TL_ASSERT_AS(!fileIsOpen_, "!fileIsOpen");
    const std::string bare = normalised(name);
    name_ = bare;
    stdInOut_ = notStd;
    // With one directory the name is joined to it whether the file exists or not.
    const PathLookup lookup = LookUpInPathList(bare.c_str(), directories, true);
    if (lookup.found || (lookup.directories == 1 && !lookup.path.empty())) name_ = lookup.path;
    exists_ = lookup.directories == 0 ? fileExists(name_) : lookup.found;
}

uint32_t CFile::SetError(uint32_t code) {
    CAtom::SetError(code);
    if (code != 0 && code != errEndOfFile) {
        SysLog::Log('B', "CFile.Error: %s (%" PRIu32 ")", name_.c_str(), code);
    }
    return code;
}

uint32_t CFile::Error() {
    const uint32_t result = CAtom::Error();
    CAtom::SetError(0);
    return result;
}

uint32_t CFile::code() { return CAtom::Error(); }

void CFile::clearErrors() {
    CAtom::SetError(0);
    osError_ = 0;
}

bool CFile::fail(uint32_t code) {
    SetError(code);
    return false;
}

void CFile::systemFailed(int32_t error) {
    osError_ = uint32_t(error);
    SysLog::Log('B', "%s", std::strerror(error));
}

std::string CFile::Path() const {
    const size_t slash = name_.rfind('/');
    return slash == std::string::npos ? std::string() : name_.substr(0, slash + 1);
}

void CFile::SetEOLDelim(const char* delimiter) {
    TL_ASSERT_AS(delimiter, "_delim");
    TL_ASSERT_AS(std::strlen(delimiter) < size_t(sizeName),
                 "strlen((const Pchar)_delim)<size_t(sizeName)");
    eolDelim_ = delimiter;
}

bool CFile::Rename(const char* name) {
    TL_ASSERT_AS(name, "_name");
    if (stdInOut_ != notStd) return false;
    clearErrors();
    if (!exists_) return fail(errFileNotFound);
    const std::string target = normalised(name);
    CLock held(lock_);
    int32_t error = 0;
    if (!os::Rename(name_.c_str(), target.c_str(), error)) {
        systemFailed(error);
        return fail(errFileRename);
    }
    name_ = target;
    return true;
}

bool CFile::Delete() {
    TL_ASSERT_AS(!fileIsOpen_, "!fileIsOpen");
    if (stdInOut_ != notStd) return true;
    clearErrors();
    if (!exists_) return fail(errFileNotFound);
    CLock held(lock_);
    exists_ = false;
    int32_t error = 0;
    if (!os::RemoveFile(name_.c_str(), error)) {
        systemFailed(error);
        return fail(errFileDelete);
    }
    return true;
}

bool CFile::Create() {
    TL_ASSERT_AS(stdInOut_ == notStd, "stdInOut == notStd");
    if (!OpenOutput()) return fail(errFileCreate);
    return Close();
}

// The lock is taken before the open state is looked at: a thread that opens an object which
// another thread holds open waits for its Close.
void CFile::enter() {
    lock_->Enter();
    TL_ASSERT_AS(!fileIsOpen_, "!fileIsOpen");
    clearErrors();
}

bool CFile::refuseOpen(uint32_t code) {
    SetError(code);
    lock_->Leave();
    return false;
}

bool CFile::open(os::OpenMode mode) {
    auto opened = std::make_shared<Opened>();
    if (stdInOut_ == notStd && !opened->file.Open(name_.c_str(), mode)) {
        systemFailed(opened->file.Error());
        return refuseOpen(errFileOpen);
    }
    opened_ = std::move(opened);
    // Every open for writing creates a missing file, so it exists from now on.
    if (stdInOut_ == notStd) exists_ = true;
    writing_ = mode != os::OpenMode::Input;
    fileIsOpen_ = true;
    return true;
}

bool CFile::OpenInput() {
    enter();
    if (stdInOut_ == stdOut) return refuseOpen(errFileStdOutInput);
    if (stdInOut_ == notStd && !exists_) return refuseOpen(errFileNotFound);
    return open(os::OpenMode::Input);
}

bool CFile::OpenOutput() {
    enter();
    if (stdInOut_ == stdIn) return refuseOpen(errFileNotForOutput);
    return open(os::OpenMode::Output);
}

bool CFile::OpenAppend() {
    enter();
    if (stdInOut_ == stdIn) return refuseOpen(errFileNotForOutput);
    return open(os::OpenMode::Append);
}

bool CFile::OpenUpdate() {
    enter();
    if (stdInOut_ == stdIn) return refuseOpen(errFileNotForOutput);
    TL_ASSERT_AS(stdInOut_ == notStd, "stdInOut == notStd");
    if (writeThrough_) {
        return open(createOnUpdate_ ? os::OpenMode::Update : os::OpenMode::UpdateExisting);
    }
    return open(createOnUpdate_ ? os::OpenMode::UpdateCached : os::OpenMode::UpdateExistingCached);
}

// Linux frees the descriptor even when close reports an error, so the file counts as closed
// either way. A copy that finds the file closed by another only forgets it.
bool CFile::Close() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    const std::shared_ptr<Opened> opened = std::move(opened_);
    fileIsOpen_ = false;
    if (!opened->open) return true;
    opened->open = false;
    opened->ahead.reset();
    opened->next = opened->end = 0;
    if (stdInOut_ == stdOut) std::fflush(stdout);
    if (stdInOut_ == notStd && !opened->file.Close()) {
        systemFailed(opened->file.Error());
        SetError(errFileClose);
    }
    // The answer is read before the lock goes: past it, the next thread's open clears the code.
    const bool closed = code() == 0;
    lock_->Leave();
    return closed;
}

bool CFile::Lock(uint32_t offset, uint32_t length) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ != notStd) return false;
    clearErrors();
    if (opened_->file.Lock(offset, length)) return true;
    systemFailed(opened_->file.Error());
    return false;
}

bool CFile::Unlock(uint32_t offset, uint32_t length) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ != notStd) return false;
    clearErrors();
    if (opened_->file.Unlock(offset, length)) return true;
    systemFailed(opened_->file.Error());
    return fail(errFileUnlock);
}

bool CFile::Seek(uint32_t offset, EBase base) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ != notStd) return true;
    clearErrors();
    Opened& o = *opened_;
    int64_t origin = 0;
    uint64_t size = 0;
    switch (base) {
        case fromStart: break;
        case fromCurrent:
            if (!logicalPosition(origin)) return false;
            break;
        case fromEnd:
            if (!o.file.Size(size)) return systemFailed(o.file.Error()), false;
            origin = int64_t(size);
            break;
        default: tlAssert("false", __FILE_NAME__, __LINE__);
    }
    // The offset is signed from every base, as the original platform reads it.
    const int64_t target = origin + int32_t(offset);
    if (target < 0 || target > INT32_MAX) return systemFailed(EINVAL), false;
    if (!o.file.Seek(target, os::SeekBase::Begin)) return systemFailed(o.file.Error()), false;
    o.next = o.end = 0;
    o.left = kNoLimit;
    return true;
}

void CFile::LimitReads(uint32_t n) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ == notStd) opened_->left = n;
}

void CFile::EndReadLimit() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ == notStd) opened_->left = kNoLimit;
}

bool CFile::PastLimit(uint32_t n) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    return stdInOut_ == notStd && n > opened_->left;
}

uint32_t CFile::Where() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ != notStd) return 0;
    clearErrors();
    int64_t at = 0;
    if (!logicalPosition(at)) return fail(errFileWhere), 0;
    if (at > int64_t(UINT32_MAX)) return fail(errFileTooLarge), 0;
    return uint32_t(at);
}

uint32_t CFile::Size() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ != notStd) return 0;
    clearErrors();
    uint64_t size = 0;
    if (!opened_->file.Size(size)) return systemFailed(opened_->file.Error()), 0;
    if (size > UINT32_MAX) return fail(errFileTooLarge), UINT32_MAX;
    return uint32_t(size);
}

bool CFile::atEOF() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (code() == errEndOfFile || stdInOut_ != notStd || opened_->left == 0) return true;
    int64_t at = 0;
    uint64_t size = 0;
    if (!logicalPosition(at) || !opened_->file.Size(size)) return true;
    return uint64_t(at) >= size;
}

bool CFile::Holds(uint32_t n) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (stdInOut_ != notStd) return false;
    if (n > opened_->left) return false;
    // Bytes read ahead were in the file: a small file read whole answers without the system.
    if (opened_->end - opened_->next >= n) return true;
    int64_t at = 0;
    uint64_t size = 0;
    if (!logicalPosition(at)) return false;
    if (!opened_->file.Size(size)) return systemFailed(opened_->file.Error()), false;
    return uint64_t(at) <= size && size - uint64_t(at) >= n;
}

bool CFile::Flush() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    if (stdInOut_ == stdOut) std::fflush(stdout);
    if (stdInOut_ != notStd || opened_->file.Flush()) return true;
    systemFailed(opened_->file.Error());
    return fail(errFileFlush);
}

bool CFile::SyncData() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    if (stdInOut_ != notStd || opened_->file.SyncData()) return true;
    systemFailed(opened_->file.Error());
    return fail(errFileFlush);
}

bool CFile::Info(os::FileInfo& info) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    if (stdInOut_ != notStd) return fail(errFileNotFound);
    if (opened_->file.Info(info)) return true;
    systemFailed(opened_->file.Error());
    return fail(errFileRead);
}

void CFile::GetFileData(TPtr<CRecord> record) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    TL_ASSERT(record);
    record->NewRecord(9, "|");
    // Names may hold quote characters: here they are plain text.
    record->SetQuotes(false);
    if (stdInOut_ != notStd) {
        record->PutField(1, stdInOut_ == stdIn ? "stdin" : "stdout");
        return;
    }
    record->PutField(1, name_.c_str());
    os::FileInfo info;
    if (!opened_->file.Info(info)) return systemFailed(opened_->file.Error());
    putStamp(*record, 2, info.creationTime);
    putStamp(*record, 5, info.writeTime);
    record->PutField(8, std::to_string(uint32_t(info.size)).c_str());
}

bool CFile::logicalPosition(int64_t& position) {
    uint64_t at = 0;
    if (!opened_->file.Position(at)) return systemFailed(opened_->file.Error()), false;
    position = int64_t(at) - int64_t(opened_->end - opened_->next);
    return true;
}

// Puts the system's position back where the file object stands, dropping the bytes read ahead.
bool CFile::settle() {
    Opened& o = *opened_;
    if (o.next == o.end) return true;
    if (!o.file.Seek(-int64_t(o.end - o.next), os::SeekBase::Current)) {
        return systemFailed(o.file.Error()), false;
    }
    o.next = o.end = 0;
    return true;
}

// Reads the next piece ahead, of up to want bytes; called when every byte read before has been
// handed out.
int32_t CFile::fill(uint32_t want) {
    Opened& o = *opened_;
    if (!o.ahead) o.ahead.reset(new char[kAheadSize]);
    uint32_t got = 0;
    const bool ok = o.file.Read(o.ahead.get(), std::min(want, kAheadSize), got);
    o.next = 0;
    o.end = got;
    if (got > 0) return kGot;
    if (ok) return kNoByte;
    systemFailed(o.file.Error());
    return kFailed;
}

// The next byte, taken or only looked at; kNoByte at the end, kFailed on an error.
int32_t CFile::nextByte(bool take) {
    if (stdInOut_ == stdIn) {
        const int c = std::getc(stdin);
        if (c == EOF) return std::ferror(stdin) ? kFailed : kNoByte;
        if (!take) std::ungetc(c, stdin);
        return c;
    }
    if (stdInOut_ == stdOut) return kFailed;
    Opened& o = *opened_;
    if (o.left == 0) return kNoByte;
    if (o.next == o.end) {
        const int32_t status = fill(kAheadSize);
        if (status != kGot) return status;
    }
    const int32_t c = uint8_t(o.ahead[o.next]);
    if (take) {
        ++o.next;
        --o.left;
    }
    return c;
}

// Takes the second byte of a CR LF or LF CR end. On standard input a line feed ends the line
// at once: looking for a CR behind it would wait for the next line to be typed.
void CFile::skipPair(int32_t end) {
    if (end == '\0' || (end == '\n' && stdInOut_ == stdIn)) return;
    if (nextByte(false) == pairOf(end)) nextByte(true);
}

// Disk files scan the bytes read ahead for the line's end and copy the line at once.
int32_t CFile::diskLine(char* buffer, uint32_t room, uint32_t& n) {
    Opened& o = *opened_;
    while (n < room) {
        // The read limit ends the bytes as the file's end does.
        const int32_t status = o.left == 0 ? kNoByte : o.next == o.end ? fill(kAheadSize) : kGot;
        if (status == kNoByte && n > 0) return kGot;  // a last line without an end
        if (status != kGot) return status;
        const char* from = o.ahead.get() + o.next;
        const char* const last =
            from + uint32_t(std::min<uint64_t>({o.end - o.next, room - n, o.left}));
        // The first of the three ends, each sought no further than the one found before.
        const char* stop = last;
        for (const char end : {'\n', '\r', '\0'}) {
            const void* at = std::memchr(from, end, size_t(stop - from));
            if (at) stop = static_cast<const char*>(at);
        }
        const uint32_t taken = uint32_t(stop - from);
        std::memcpy(buffer + n, from, taken);
        n += taken;
        o.next += taken;
        o.left -= taken;
        if (stop < last) {
            ++o.next;
            --o.left;
            skipPair(uint8_t(*stop));
            return kGot;
        }
    }
    return kGot;
}

int32_t CFile::stdLine(char* buffer, uint32_t room, uint32_t& n) {
    while (n < room) {
        const int32_t c = nextByte(true);
        if (c == kNoByte && n > 0) return kGot;  // a last line without an end
        if (c < 0) return c;
        if (isLineEnd(c)) {
            skipPair(c);
            return kGot;
        }
        buffer[n++] = char(c);
    }
    return kGot;
}

bool CFile::ReadString(char* buffer, uint32_t size) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    TL_ASSERT(buffer && size > 1);
    clearErrors();
    const uint32_t room = size - 1;
    uint32_t n = 0;
    int32_t status = stdInOut_ == notStd ? diskLine(buffer, room, n) : stdLine(buffer, room, n);
    buffer[n] = '\0';
    if (status != kGot) return fail(status == kNoByte ? errEndOfFile : errFileRead);
    // A line that fills the buffer hands its rest to the next call; an end right behind it
    // belongs to this line, not to an empty one after it.
    if (n == room) {
        const int32_t end = nextByte(false);
        if (isLineEnd(end)) {
            nextByte(true);
            skipPair(end);
        }
    }
    return true;
}

std::optional<std::string> CFile::ReadString() {
    char line[sizeString];
    if (!ReadString(line, sizeString)) return std::nullopt;
    return std::string(line);
}

int32_t CFile::ReadChar(bool upper) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    const int32_t c = nextByte(true);
    if (c < 0) return fail(c == kNoByte ? errEndOfFile : errFileRead), kEndOfLine;
    if (c == '\r' || c == '\n') {
        // A CR or LF right behind belongs to the same end (not looked for on standard input
        // after a line feed, which would wait for the next line).
        if (c == '\r' || stdInOut_ != stdIn) {
            const int32_t next = nextByte(false);
            if (next == '\r' || next == '\n') nextByte(true);
        }
        return kEndOfLine;
    }
    char byte = char(c);
    if (upper) CapChr(byte);
    return uint8_t(byte);
}

bool CFile::readBytes(void* buffer, uint32_t n, uint32_t& done) {
    auto* bytes = static_cast<char*>(buffer);
    if (stdInOut_ == stdIn) {
        done = uint32_t(std::fread(bytes, 1, n, stdin));
        if (done < n) osError_ = errEndOfFile;
        return done == n || !std::ferror(stdin);
    }
    if (stdInOut_ == stdOut) return false;
    Opened& o = *opened_;
    // No byte past the read limit: the rest reads as past the file's end.
    const bool read = diskBytes(bytes, uint32_t(std::min<uint64_t>(n, o.left)), done);
    o.left -= done;
    return read;
}

bool CFile::diskBytes(char* bytes, uint32_t n, uint32_t& done) {
    Opened& o = *opened_;
    done = std::min(n, o.end - o.next);
    if (done > 0) std::memcpy(bytes, o.ahead.get() + o.next, done);
    o.next += done;
    if (done == n) return true;
    if (n - done < kBlockAhead) {
        if (fill(kBlockAhead) == kFailed) return false;
        const uint32_t more = std::min(n - done, o.end - o.next);
        std::memcpy(bytes + done, o.ahead.get() + o.next, more);
        o.next += more;
        done += more;
        return true;
    }
    uint32_t more = 0;
    const bool ok = o.file.Read(bytes + done, n - done, more);
    done += more;
    if (!ok) systemFailed(o.file.Error());
    return ok;
}

bool CFile::ReadBlock(void* buffer, uint32_t n, uint32_t* done) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    TL_ASSERT(buffer || n == 0);
    clearErrors();
    uint32_t got = 0;
    const bool ok = n == 0 || readBytes(buffer, n, got);
    if (done) *done = got;
    if (!ok) return fail(errFileRead);
    if (got == 0 && n > 0) return fail(errEndOfFile);
    if (got < n) return fail(errFileShortRead);
    return true;
}

bool CFile::ReadBlockAt(uint32_t offset, void* buffer, uint32_t n, uint32_t* done) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    TL_ASSERT(buffer || n == 0);
    clearErrors();
    if (done) *done = 0;
    if (stdInOut_ != notStd) return fail(errFileRead);
    uint32_t got = 0;
    if (n > 0 && !opened_->file.ReadAt(offset, buffer, n, got)) {
        systemFailed(opened_->file.Error());
        if (done) *done = got;
        return fail(errFileRead);
    }
    if (done) *done = got;
    if (got == 0 && n > 0) return fail(errEndOfFile);
    if (got < n) return fail(errFileShortRead);
    return true;
}

bool CFile::WriteBlockAt(uint32_t offset, const void* data, uint32_t n) {
    TL_ASSERT(data || n == 0);
    if (!startOutput()) return false;
    if (!writing_ || stdInOut_ != notStd) return fail(errFileNotForOutput);
    // Bytes read ahead may hold what this write replaces.
    if (!settle()) return fail(errFileWrite);
    if (opened_->file.WriteAt(offset, data, n)) return true;
    systemFailed(opened_->file.Error());
    return fail(errFileWrite);
}

bool CFile::Truncate(uint32_t n) {
    if (!startOutput()) return false;
    if (!writing_ || stdInOut_ != notStd) return fail(errFileNotForOutput);
    if (!settle()) return fail(errFileWrite);
    if (opened_->file.Truncate(n)) return true;
    systemFailed(opened_->file.Error());
    return fail(errFileWrite);
}

bool CFile::ReadUInt32(uint32_t& value) {
    uint8_t b[4];
    if (!ReadBlock(b, sizeof b, nullptr)) return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool CFile::startOutput() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    return true;
}

bool CFile::writeDevice(const char* bytes, size_t n) {
    if (std::fwrite(bytes, 1, n, stdout) == n) return true;
    osError_ = errFileWrite;
    return fail(errFileWrite);
}

// Every byte is written or the write fails: the system layer repeats short writes and
// reports what stops them.
bool CFile::write(const void* data, size_t n) {
    if (!writing_) return fail(errFileNotForOutput);
    const auto* bytes = static_cast<const char*>(data);
    if (stdInOut_ == stdOut) return writeDevice(bytes, n);
    if (!settle()) return fail(errFileWrite);
    for (size_t at = 0; at < n;) {
        const uint32_t piece = uint32_t(std::min(n - at, kWritePiece));
        if (!opened_->file.Write(bytes + at, piece)) {
            systemFailed(opened_->file.Error());
            return fail(errFileWrite);
        }
        at += piece;
    }
    return true;
}

bool CFile::WriteChar(int32_t c) {
    if (!startOutput()) return false;
    if (c != kEndOfLine) {
        const char byte = char(uint8_t(c));
        return write(&byte, 1);
    }
    return eolDelim_.empty() ? write("", 1) : write(eolDelim_.data(), eolDelim_.size());
}

bool CFile::WriteSubStr(const char* text) {
    TL_ASSERT(text);
    if (!startOutput()) return false;
    return write(text, std::strlen(text));
}

// One write per line, so that lines appended by several writers stay whole.
bool CFile::WriteString(const char* text) {
    TL_ASSERT(text);
    if (!startOutput()) return false;
    std::string line(text);
    if (eolDelim_.empty()) {
        line += '\0';
    } else {
        line += eolDelim_;
    }
    return write(line.data(), line.size());
}

bool CFile::Printf(const char* format, ...) {
    if (StrEmpty(format)) return false;
    va_list args;
    va_start(args, format);
    const std::string line = FormatV(format, args);
    va_end(args);
    return WriteString(line.c_str());
}

bool CFile::WriteBlock(const void* data, uint32_t n) {
    TL_ASSERT(data || n == 0);
    if (!startOutput()) return false;
    return write(data, n);
}

bool CFile::WriteUInt32(uint32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                          uint8_t(value >> 24)};
    return WriteBlock(b, sizeof b);
}

std::string FreshName(const std::string& path) {
    char id[40];
    GetID(id, sizeof id);
    return path + "." + id + ".new";
}

bool SaveWhole(CAtom& object, const std::string& name, uint32_t& error) {
    const std::string fresh = FreshName(name);
    int32_t osError = 0;
    os::PlainFile held;
    if (!held.Open(fresh.c_str(), os::PlainFile::Use::write, osError)) {
        error = errFileCreate;
        return false;
    }
    if (!held.TakeMode(name.c_str(), osError)) {
        held.Close();
        os::RemoveFile(fresh.c_str(), osError);
        error = errFileCreate;
        return false;
    }
    object.Save(held.Name().c_str());
    error = object.CAtom::Error();
    if (error == 0) {
        os::File saved;
        if (!saved.Open(held.Name().c_str(), os::OpenMode::Input) || !saved.SyncData())
            error = errFileFlush;
    }
    held.Close();
    if (error == 0 && !os::Replace(fresh.c_str(), name.c_str(), osError)) error = errFileRename;
    if (error != 0) {
        os::RemoveFile(fresh.c_str(), osError);
        return false;
    }
    if (os::SyncFolder(FolderOf(name).c_str(), osError)) return true;
    error = errFileFlush;
    return false;
}
