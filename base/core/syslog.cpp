#include "base/core/syslog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/core/args.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "platform/os/debugout.h"

namespace {

// The letter and a blank, the 29-character time and a blank come before the text.
constexpr size_t kTextStart = 32;
constexpr size_t kTimeSize = 30;
// Room for the text (under sizeString), the line feed and the terminating zero.
constexpr size_t kLineSize = kTextStart + sizeString + 1;

class Held {
public:
    explicit Held(SysLog::loCS& lock) : lock_(lock) { lock_.Enter(); }
    ~Held() { lock_.Leave(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    SysLog::loCS& lock_;
};

// The directory and the name joined; false when it does not fit a path buffer.
bool joinPath(const char* directory, const std::string& name, std::string& result) {
    char work[sizeString];
    if (name.size() >= sizeString) return false;
    std::strcpy(work, name.c_str());
    if (!CatName(directory, work, nullptr, sizeString)) return false;
    result = work;
    return true;
}

}  // namespace

SysLog::SysLog(const char* name, const char* searchPath) {
    TL_ASSERT_AS(!Logger(), "!logger");
    TL_ASSERT_AS(!StrEmpty(name), "!StrEmpty(_name)");
    resolve(name, searchPath);
    logger.store(this, std::memory_order_release);
}

SysLog::SysLog() {
    TL_ASSERT_AS(!Logger(), "!logger");
    logger.store(this, std::memory_order_release);
}

SysLog::~SysLog() {
    logger.store(nullptr, std::memory_order_release);
    Held held(lock_);
    writeBuffer();
    if (fileIsOpen_) Close();
}

// Without a search list a file found in the current directory gets its full name. With one
// directory the name is joined to it whether the file exists or not; with several, the first
// directory that holds the file wins and otherwise the name stays as given.
void SysLog::resolve(const char* name, const char* searchPath) {
    name_ = name;
    hasName_ = true;
    uint32_t error = 0;
    if (StrEmpty(searchPath)) {
        if (!FileExists(name, error)) return;
        exists_ = true;
        char directory[sizeString];
        if (GetCurrentDir(directory, sizeString) < int32_t(sizeString))
            joinPath(directory, name_, name_);
        return;
    }
    const PathLookup lookup = LookUpInPathList(name, searchPath, true);
    if (lookup.found || (lookup.directories == 1 && !lookup.path.empty())) name_ = lookup.path;
    exists_ = lookup.found;
}

bool SysLog::Wanted(char level) {
    if (!Logger()) return false;
    // One read of the switch set, before any formatting or locking.
    const uint32_t wanted = CArgs::SwitchBit('X') | CArgs::SwitchBit(level);
    return level == 'X' || (CArgs::Flags() & wanted);
}

void SysLog::Log(char level, const char* format, ...) {
    if (!Wanted(level)) return;
    SysLog* log = Logger();
    va_list args;
    va_start(args, format);
    log->writeLine(level, format, args);
    va_end(args);
}

void SysLog::writeLine(char level, const char* format, va_list args) {
    Held held(lock_);
    char line[kLineSize];
    line[0] = level;
    line[1] = ' ';
    GetGMT(line + 2, int16_t(kTimeSize));
    line[kTextStart - 1] = ' ';
    size_t length = kTextStart;
    const bool empty = StrEmpty(format);
    if (!empty) {
        const int n = std::vsnprintf(line + kTextStart, sizeString, format, args);
        length += n < 0 ? 0 : std::min(size_t(n), size_t(sizeString - 1));
    }
    line[length] = '\n';
    line[length + 1] = '\0';
    os::DebugOutput(line);

    const uint32_t flags = CArgs::Flags();
    if (empty || fileDropped_ || !(flags & CArgs::SwitchBit('Y'))) return;
    if (flags & CArgs::SwitchBit('Z')) {
        writeThrough(line);
        return;
    }
    buffer_.emplace_back(line, length + 1);
    if (buffer_.size() >= batchLines) writeBuffer();
}

void SysLog::writeThrough(const char* line) {
    if (!OpenAppend()) {
        dropFile();
        return;
    }
    WriteString(line);
    Close();
}

void SysLog::writeBuffer() {
    if (buffer_.empty()) return;
    if (fileDropped_ || !OpenAppend()) {
        dropFile();
        return;
    }
    // One write for the whole batch: the file sees each line and its end-of-line text.
    std::string batch;
    batch.reserve(buffer_.size() * (buffer_.front().size() + eol_.size() + 16));
    for (const std::string& line : buffer_) {
        batch += line;
        batch += eol_;
    }
    write(batch.data(), uint32_t(batch.size()));
    buffer_.clear();
    Close();
}

// A file that cannot be opened would fail every line: file output stops, and says so once.
void SysLog::dropFile() {
    buffer_.clear();
    if (fileDropped_) return;
    fileDropped_ = true;
    std::fprintf(stderr,
                 "SysLog: the log file %s cannot be opened (error %u); "
                 "lines go to the debugger output only\n",
                 Name() ? Name() : "(none)", osError_);
    std::fflush(stderr);
}

bool SysLog::Enter() {
    SysLog* log = Logger();
    if (!log) return false;
    log->lock_.Enter();
    return true;
}

void SysLog::Leave() {
    SysLog* log = Logger();
    TL_ASSERT_AS(log, "logger");
    log->lock_.Leave();
}

void SysLog::Flush() {
    SysLog* log = Logger();
    if (!log) return;
    Held held(log->lock_);
    log->writeBuffer();
}

void SysLog::clearErrors() {
    error_ = 0;
    osError_ = 0;
}

bool SysLog::Create() {
    TL_ASSERT_AS(!fileIsOpen_, "!fileIsOpen");
    clearErrors();
    if (OpenOutput())
        Close();
    else
        error_ = errFileCreate;
    return error_ == 0;
}

bool SysLog::open(os::OpenMode mode) {
    clearErrors();
    TL_ASSERT_AS(!fileIsOpen_, "!fileIsOpen");
    output_ = true;
    if (!hasName_ || !file_.Open(name_.c_str(), mode)) {
        error_ = errFileOpen;
        osError_ = hasName_ ? uint32_t(file_.Error()) : uint32_t(ENOENT);
        return false;
    }
    fileIsOpen_ = true;
    return true;
}

bool SysLog::OpenOutput() { return open(os::OpenMode::Output); }

bool SysLog::OpenAppend() {
    if (!open(os::OpenMode::Append)) return false;
    Seek();
    return true;
}

bool SysLog::Close() {
    clearErrors();
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    if (!file_.Close()) {
        error_ = errFileClose;
        osError_ = uint32_t(file_.Error());
    }
    fileIsOpen_ = false;
    return error_ == 0;
}

bool SysLog::Seek() {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    uint64_t position = 0;
    if (!file_.Seek(0, os::SeekBase::End, &position)) {
        osError_ = uint32_t(file_.Error());
        position_ = -1;
        return false;
    }
    position_ = int64_t(position);
    return true;
}

bool SysLog::WriteString(const char* text) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    std::string line = text;
    line += eol_;
    return write(line.data(), uint32_t(line.size()));
}

bool SysLog::write(const void* data, uint32_t count) {
    clearErrors();
    if (!output_) {
        error_ = errFileNotForOutput;
        return false;
    }
    if (!file_.Write(data, count)) {
        error_ = errFileWrite;
        osError_ = uint32_t(file_.Error());
    }
    return error_ == 0;
}

int32_t SysLog::Printf(const char* format, ...) {
    TL_ASSERT_AS(fileIsOpen_, "fileIsOpen");
    clearErrors();
    if (StrEmpty(format)) return 0;
    char line[sizeString];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    WriteString(line);
    return int32_t(std::strlen(line));
}
