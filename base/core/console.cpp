/*
 * Puts one shared terminal behind the file interface. Input calls pass through toInput, while
 * output passes through startOutput and then writeDevice. Both gates clear the last error, switch
 * the file's standard-stream state and refuse with errFileOpen if the constructor could not open
 * the terminal. Terminal statuses become file errors here, so a caller learns why a read failed
 * from the file's error.
 */
#include "base/core/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/core/strings.h"
#include "platform/os/terminal.h"

namespace {

// Built on first use, so the handle is ready whenever the first caller comes.
TPtr<CConsole>& theConsole() {
    static TPtr<CConsole> console;
    return console;
}

}  // namespace

bool CConsole::CreateInstance() {
    TPtr<CConsole>& console = theConsole();
    if (console) return false;
    console = new CConsole;
    return true;
}

CConsole* CConsole::GetInstance() { return theConsole().Ptr(); }

void CConsole::DeleteInstance() { theConsole() = nullptr; }

// The name stays as it is: it names no file on disk, so no path is put in front of it.
CConsole::CConsole() : terminal_(new os::Terminal) {
    SetTypeCode(kType);
    setupFile("console", nullptr);
    usable_ = terminal_->Open();
    if (!usable_) return;
    terminal_->FlushInput();
    SetStdState(stdIn, true);
}

CConsole::~CConsole() {
    SetStdState(notStd, false);
    terminal_->FlushInput();
}

bool CConsole::toInput() {
    SetError(0);
    SetStdState(stdIn, usable_);
    return usable_ || (SetError(errFileOpen), false);
}

// Text the program wrote to its standard output before goes out first.
bool CConsole::startOutput() {
    SetError(0);
    SetStdState(stdOut, usable_);
    if (!usable_) return SetError(errFileOpen), false;
    std::fflush(stdout);
    return true;
}

bool CConsole::writeDevice(const char* bytes, size_t n) {
    if (terminal_->Write(bytes, n)) return true;
    return SetError(errFileWrite), false;
}

void CConsole::FlushInput() {
    if (toInput()) terminal_->FlushInput();
}

bool CConsole::CharReady() { return toInput() && terminal_->CharReady(); }

int32_t CConsole::ReadChar(bool upper) {
    if (!toInput()) return kEndOfLine;
    int32_t c = 0;
    do {
        c = terminal_->ReadKey();
    } while (c == 0);
    // Negative values are statuses, not characters, so they are sorted out before the value is
    // narrowed to a char.
    if (c < 0) {
        SetError(c == os::Terminal::kEnd ? errEndOfFile : errFileRead);
        return kEndOfLine;
    }
    char byte = char(c);
    if (upper) CapChr(byte);
    // Through uint8_t, a byte above 127 stays positive: 0xE9 comes back as 233, not as a negative
    // number that looks like a status.
    return uint8_t(byte);
}

bool CConsole::ReadString(char* buffer, uint32_t size) {
    TL_ASSERT(buffer && size > 1);
    buffer[0] = '\0';
    if (!toInput()) return false;
    std::string line;
    // The limit of size - 1 leaves room for the closing NUL, and the copy below relies on it.
    const int32_t status = terminal_->ReadLine(line, size - 1);
    if (status != os::Terminal::kGot) {
        return SetError(status == os::Terminal::kEnd ? errEndOfFile : errFileRead), false;
    }
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return true;
}

bool CConsole::Printf(const char* format, ...) {
    if (StrEmpty(format)) return true;
    va_list args;
    va_start(args, format);
    const std::string line = FormatV(format, args);
    va_end(args);
    return WriteString(line.c_str());
}
