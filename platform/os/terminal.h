// The process's text terminal: keys read one at a time, typed lines, and text written.
//
// A terminal device has two modes, switched only when the kind of read changes: character
// mode (no echo, no line editing, each byte as it is typed, Enter giving CR) for keys, and
// line mode (the device's own editing and echo) for lines. Output processing is left as it is
// in both. Close puts back the settings that were found. A pipe or a file in place of a
// terminal is read as plain bytes.
//
// One thread at a time, like the files.
#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace os {

class Terminal {
public:
    // What the reads answer besides a byte.
    static constexpr int32_t kGot = 0;
    static constexpr int32_t kEnd = -1;     // the input has ended
    static constexpr int32_t kFailed = -2;  // the system refused the read; see Error()

    Terminal() = default;
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The process's terminal: /dev/tty when the process has one, else descriptors 0 and 1,
    // each only when it is open for reading or for writing. True when both ways are usable.
    bool Open();
    // Descriptors of the caller (a pseudo-terminal's side, pipes), left open by Close; -1 for
    // a way that is missing. True when both ways are usable.
    bool Open(int32_t input, int32_t output);
    // Puts back the settings found by the open, drops what was read ahead and closes what
    // Open opened itself.
    void Close();

    bool CanRead() const { return in_ >= 0; }
    bool CanWrite() const { return out_ >= 0; }
    // The input is a terminal device: only then do modes and discarding mean anything.
    bool IsTerminal() const { return saved_.has_value(); }

    // True when a read would not wait: a byte is there, or the input has ended or failed.
    // A terminal goes to character mode.
    bool CharReady();
    // The next byte, in character mode. On a terminal a key that sends an escape sequence
    // (arrows, function keys) carries no character: the sequence is read whole and skipped.
    // Bytes 0-255, kEnd or kFailed.
    int32_t ReadKey();
    // The next line without its end (CR, LF, CR LF or NUL), in line mode; at most limit bytes,
    // the rest of a longer line coming with the next call. A last line without an end counts.
    // kGot, kEnd (nothing before the end of the input) or kFailed.
    int32_t ReadLine(std::string& line, uint32_t limit);
    // All n bytes or false. A reader that has gone away is a failure (EPIPE), not a signal.
    bool Write(const void* data, size_t n);
    // Discards what was typed and not read yet. The bytes of a pipe or a file are data, not
    // typing, and stay.
    void FlushInput();

    // The errno value of the last failure.
    int32_t Error() const { return error_; }

private:
    enum class Mode : int32_t { Found, Line, Char };

    bool adopt(int32_t input, int32_t output);
    bool fail(int32_t error);
    bool prepare(Mode mode);
    bool setMode(Mode mode);
    int32_t fill(uint32_t want);
    int32_t next(uint32_t want);
    int32_t take(uint32_t want);
    bool waiting();
    bool skipSequence();

    int32_t in_ = -1;
    int32_t out_ = -1;
    // The descriptor that Open opened and Close closes.
    int32_t owned_ = -1;
    std::optional<termios> saved_;
    Mode mode_ = Mode::Found;
    // Bytes read and not handed out yet: ahead_[next_] to ahead_[end_ - 1].
    std::unique_ptr<char[]> ahead_;
    uint32_t next_ = 0;
    uint32_t end_ = 0;
    // What still belongs to the end of the line handed out last, should it come next: LF
    // after CR, any line end after a line cut at its limit; 0 for nothing.
    int32_t lineRest_ = 0;
    int32_t error_ = 0;
};

}  // namespace os
