/*
 * Starts children with posix_spawnp and collects each one's exit status with waitpid. A Process
 * holds a pid and, where the kernel gives one, a pidfd to poll; both are dropped together once the
 * child is collected. A child that its owner stops waiting for is handed to a detached thread that
 * blocks in waitpid instead. The environment and program path helpers at the end stand apart from
 * this.
 */
#include "platform/os/process.h"

#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

#include "platform/os/fileops.h"
#include "platform/os/syscalls.h"

extern char** environ;

namespace os {

namespace {

// A child killed by SIGKILL (9) gives 137, the same as one that exits with 137 itself.
int32_t exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The pid travels in the pointer value itself, so the thread has nothing to free and does not
// depend on the Process that started it.
void* Reap(void* argument) {
    const auto pid = pid_t(reinterpret_cast<intptr_t>(argument));
    int status = 0;
    while (sys.waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return nullptr;
}

// Blocks until the child ends, away from the caller. Without a thread the child is left to the
// next wait (a zombie until then) rather than blocking the caller.
void reapInBackground(pid_t pid) {
    pthread_t thread;
    void* argument = reinterpret_cast<void*>(intptr_t(pid));
    if (sys.pthread_create(&thread, nullptr, &Reap, argument) == 0) sys.pthread_detach(thread);
}

bool spawn(const std::vector<std::string>& arguments, pid_t& pid, int32_t& error,
           const std::string& directory) {
    if (arguments.empty() || arguments[0].empty()) {
        error = EINVAL;
        return false;
    }
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which must stay unchanged until the spawn call
    // returns.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    error = directory.empty()
                ? 0
                : sys.posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // The posix_spawn functions return the error number rather than setting errno.
    if (error == 0) error = sys.posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0;
}

}  // namespace

Process::~Process() {
    if (pid_ > 0) reapInBackground(pid_);
    release();
}

void Process::release() {
    if (fd_ >= 0) sys.close(fd_);
    fd_ = -1;
    pid_ = 0;
}

bool Process::Start(const std::vector<std::string>& arguments, int32_t& error,
                    const std::string& directory) {
    // A child started before goes on alone; it is still reaped.
    if (pid_ > 0) reapInBackground(pid_);
    release();
    if (!spawn(arguments, pid_, error, directory)) {
        pid_ = 0;
        return false;
    }
    fd_ = sys.pidfd_open(pid_, 0);
    return true;
}

bool Process::reap(int options, int32_t& exitCode) {
    int status = 0;
    pid_t done;
    while ((done = sys.waitpid(pid_, &status, options)) < 0 && errno == EINTR) {}
    // Zero comes only with WNOHANG, while the child still runs: the pid is kept for a later Wait.
    if (done == 0) return false;
    // A child reaped elsewhere (ECHILD) has ended all the same.
    exitCode = done == pid_ ? exitCodeOf(status) : -1;
    // Once collected, the pid may be given to another process, so it must not be waited for again.
    release();
    return true;
}

bool Process::Wait(int32_t timeoutMs, int32_t& exitCode) {
    if (pid_ <= 0) return false;
    if (timeoutMs < 0) return reap(0, exitCode);
    if (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        while (sys.poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {}
    }
    // Without a pidfd this is a single look, made at once whatever the time limit.
    return reap(WNOHANG, exitCode);
}

bool OpenDocument(const std::string& document) {
    pid_t pid = 0;
    int32_t error = 0;
    if (!spawn({"xdg-open", document}, pid, error, std::string())) return false;
    reapInBackground(pid);
    return true;
}

std::string Environment(const char* name) {
    const char* value = sys.getenv(name);
    return value ? value : "";
}

bool SetEnvironment(const char* name, const char* value, int32_t& error) {
    if (sys.setenv(name, value, 1) == 0) return true;
    error = errno;
    return false;
}

std::string ProgramPath() {
    std::string path;
    int32_t error = 0;
    return RealPath("/proc/self/exe", path, error) ? path : "";
}

}  // namespace os
