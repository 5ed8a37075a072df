#include "platform/os/process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace os {

namespace {

int32_t exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Blocks until the child ends, away from the caller.
void reapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool spawn(const std::vector<std::string>& arguments, pid_t& pid, int32_t& error) {
    if (arguments.empty() || arguments[0].empty()) {
        error = EINVAL;
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0;
}

}  // namespace

Process::~Process() {
    if (pid_ > 0) reapInBackground(pid_);
    release();
}

void Process::release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    pid_ = 0;
}

bool Process::Start(const std::vector<std::string>& arguments, int32_t& error) {
    // A child started before goes on alone; it is still reaped.
    if (pid_ > 0) reapInBackground(pid_);
    release();
    if (!spawn(arguments, pid_, error)) {
        pid_ = 0;
        return false;
    }
    fd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    return true;
}

bool Process::reap(int options, int32_t& exitCode) {
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    if (done == 0) return false;
    // A child reaped elsewhere (ECHILD) has ended all the same.
    exitCode = done == pid_ ? exitCodeOf(status) : -1;
    release();
    return true;
}

bool Process::Wait(int32_t timeoutMs, int32_t& exitCode) {
    if (pid_ <= 0) return false;
    if (timeoutMs < 0) return reap(0, exitCode);
    if (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
        }
    }
    return reap(WNOHANG, exitCode);
}

bool OpenDocument(const std::string& document) {
    pid_t pid = 0;
    int32_t error = 0;
    if (!spawn({"xdg-open", document}, pid, error)) return false;
    reapInBackground(pid);
    return true;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace os
