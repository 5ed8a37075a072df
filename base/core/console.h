// CConsole: the process's one text console, a CFile named "console" over the process's
// terminal (/dev/tty when it has one, else standard input and output). Keys are read one at a
// time without echo; lines are read with the terminal's own editing and echo; text is written
// with the file's end-of-line text.
//
// The console is a byte sink under the file: the file's writers, called through a CConsole or
// through any CFile handle that holds it, reach the terminal. Each read marks the file as
// reading standard input and each write as writing standard output, so that the file's own
// state follows the console's way. Without a terminal that can be both read and written the
// console stays closed and its operations fail with errFileOpen.
#pragma once
#include <cstdint>
#include <memory>

#include "base/core/file.h"

namespace os {
class Terminal;
}

class CConsole : public CFile {
    TL_TYPE(Console, CFile)
public:
    // False when the console exists already.
    static bool CreateInstance();
    static CConsole* GetInstance();
    // The console goes with its last handle.
    static void DeleteInstance();

    // Takes the terminal and discards what was typed before.
    CConsole();
    // Discards what was typed and not read, and puts the terminal's settings back.
    ~CConsole() override;

    // The console is open for as long as it exists.
    bool OpenInput() override { return true; }
    bool OpenOutput() override { return true; }
    bool OpenAppend() override { return true; }
    bool OpenUpdate() override { return true; }
    bool Close() override { return true; }

    // Discards what was typed and not read yet.
    void FlushInput();
    // A key is waiting, or the input has ended (so that a read would not wait).
    bool CharReady();
    // Waits for a typed character (NUL bytes and keys without a character, such as arrows,
    // are skipped) and gives it as a byte value, upper-cased when asked; Enter gives CR.
    // kEndOfLine when the input has ended (errEndOfFile) or failed (errFileRead).
    int32_t ReadChar(bool upper);
    // One typed line without its end, at most size - 1 bytes (the rest of a longer line comes
    // with the next call). False when the input has ended (errEndOfFile) or failed.
    bool ReadString(char* buffer, uint32_t size);

    // True at once for an empty format; otherwise formats a line of any length and writes it
    // with WriteString.
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    bool startOutput() override;
    bool writeDevice(const char* bytes, size_t n) override;

private:
    bool toInput();

    std::unique_ptr<os::Terminal> terminal_;
    // Both ways of the terminal are usable.
    bool usable_ = false;
};
