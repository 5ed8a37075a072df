// SysLog: the one system log of the process. A line passes when its level is 'X' or the
// command-line switch X or the switch of its level letter is set; it then goes to the debugger
// output and, with switch Y, to the log file: in batches of 400 lines, or line by line with
// switch Z.
//
// A line is the level letter, a blank, the 29-character GMT time, a blank, the text (cut to
// 1023 characters) and a line feed; in the file each line is followed by the end-of-line text
// "\r\n" as well.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/errors.h"
#include "platform/os/file.h"
#include "platform/os/sync.h"

class SysLog {
public:
    // The lock of the writers of lines; the thread holding it may take it again, so an
    // assertion raised while a line is written can log too.
    class loCS {
    public:
        void Enter() { lock_.Enter(); }
        void Leave() { lock_.Leave(); }

    private:
        os::RecursiveLock lock_;
    };

    static constexpr const char* eolDelim = "\r\n";
    // Buffered lines written at once.
    static constexpr size_t batchLines = 400;

    // The log file's name is looked up along a ";" list of directories (see Exists).
    SysLog(const char* name, const char* searchPath);
    // A log without a file: its lines reach the debugger output only.
    SysLog();
    virtual ~SysLog();
    SysLog(const SysLog&) = delete;
    SysLog& operator=(const SysLog&) = delete;

    // Whether a line of this level would be written now: callers that build costly texts
    // ask first.
    static bool Wanted(char level);
    // Writes one line; does nothing when no log exists.
    static void Log(char level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The log's lock; Enter is false when no log exists.
    static bool Enter();
    static void Leave();
    // Writes the buffered lines out now (the assertion routine does before the process ends).
    static void Flush();
    // The one log, or null.
    static SysLog* Logger() { return logger.load(std::memory_order_acquire); }

    // Empties the file.
    bool Create();
    bool OpenOutput();
    bool OpenAppend();
    bool Close();
    // To the end of the file.
    bool Seek();
    // The text, then the end-of-line text.
    bool WriteString(const char* text);
    bool write(const void* data, uint32_t count);
    // Formats (cut to 1023 characters) and writes one line; returns the text's length.
    int32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    uint32_t Error() const { return error_; }
    uint32_t Error(uint32_t code) { return error_ = code; }
    uint32_t OSError() const { return osError_; }
    // The log file's name as resolved; null for a log without a file.
    const char* Name() const { return hasName_ ? name_.c_str() : nullptr; }
    // The file was found when the log was made.
    bool Exists() const { return exists_; }

private:
    void resolve(const char* name, const char* searchPath);
    void clearErrors();
    bool open(os::OpenMode mode);
    void writeLine(char level, const char* format, va_list args);
    void writeThrough(const char* line);
    void writeBuffer();
    void dropFile();

    static inline std::atomic<SysLog*> logger{nullptr};

    loCS lock_;
    std::string name_;
    bool hasName_ = false;
    bool exists_ = false;
    bool fileIsOpen_ = false;
    bool output_ = false;
    // The file cannot be opened: lines go to the debugger output only.
    bool fileDropped_ = false;
    os::File file_;
    std::vector<std::string> buffer_;
    std::string eol_ = eolDelim;
    int64_t position_ = 0;
    uint32_t osError_ = 0;
    uint32_t error_ = errNotOpen;
};
