// CProcess: starts other programs. A command line becomes an argument vector and the program
// is started directly, never through a shell: blanks separate arguments, double quotes group
// them, and a backslash before a double quote makes it literal (the original platform's
// command-line rules). A document is opened by the desktop (xdg-open).
//
// One child at a time; Done or a waiting Run ends the waiting state. A child that is still
// running when the object goes is reaped in the background.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/atom.h"

namespace os {
class Process;
}

class CProcess : public CAtom {
    TL_TYPE(Process, CAtom)
public:
    CProcess();
    ~CProcess() override;

    // Starts the command line: the parameters alone, the command alone, or both joined by a
    // blank. With wait, returns once the child has ended. False with the system's own error
    // number in Error() when it cannot be started, or for an empty command line (EINVAL).
    bool Run(const char* command, const char* parameters, bool wait);
    // Starts the argument vector as it stands (the program first), in the same way, in the
    // working directory given (this process's own when it is empty; that one never changes).
    bool Run(const std::vector<std::string>& arguments, bool wait,
             const std::string& directory = std::string());
    // Waits at most 50 ms; true once the child has ended, and at once when none is waited for.
    bool Done();
    // Asks the desktop to open the document; nothing is reported.
    bool Run(const char* document);
    // The program the desktop opens files of this name's extension with, as a full path;
    // empty when there is none. Nothing is created to find it.
    std::string FindExecutableA(const char* fileName);
    void DeleteParmsFile() {}

    bool Waiting() const { return amWaiting_; }
    // The exit code of the last child seen to end (128 + the signal for one ended by a signal).
    int32_t ExitCode() const { return exitCode_; }

    // The argument vector of a command line. Characters marked literal (a value put into the
    // line) are plain characters of their argument: never a separator, a quote or an escape.
    static std::vector<std::string> SplitCommandLine(const std::string& line,
                                                     const std::vector<bool>& literal = {});

private:
    std::unique_ptr<os::Process> child_;
    bool amWaiting_ = false;
    int32_t exitCode_ = 0;
};
