// Child processes: started from an argument vector with posix_spawnp (never through a shell),
// waited for on the process itself, and always reaped. Documents open through xdg-open.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// One started child. A child not waited for when the object goes is reaped by a thread of
// its own, so no child is left a zombie.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts arguments[0], found on the PATH, with the caller's environment, in the directory
    // given (the caller's current directory when it is empty; the caller's own stays as it is);
    // no descriptor beyond the standard three is passed on. A child started before is no longer
    // waited for here (it is reaped in the background). False with the errno value when the
    // program cannot be started, also when the directory cannot be entered.
    bool Start(const std::vector<std::string>& arguments, int32_t& error,
               const std::string& directory = std::string());
    // Waits up to timeoutMs (negative: without limit) for the child to end; true once it has
    // ended, with its exit code (128 + the signal for a child ended by a signal).
    bool Wait(int32_t timeoutMs, int32_t& exitCode);
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

private:
    bool reap(int options, int32_t& exitCode);
    void release();

    pid_t pid_ = 0;
    // The process's descriptor (pidfd), for waits with a time limit; -1 without one.
    int fd_ = -1;
};

// Hands the document to xdg-open as its one argument; the helper is reaped in the background.
// False when xdg-open cannot be started.
bool OpenDocument(const std::string& document);

// The value of an environment variable; empty when it is not set.
std::string Environment(const char* name);
// Sets the variable for this process and the children it starts afterwards; false with the
// errno value when it cannot be set. Only while no other thread reads the environment.
bool SetEnvironment(const char* name, const char* value, int32_t& error);

// The full name of the running program's file, links resolved; empty when it cannot be read.
std::string ProgramPath();

}  // namespace os
