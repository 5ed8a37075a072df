// Test support: another program started for a test (the XDND peer), its standard output read
// line by line while the test's own events keep being handled.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace tltest {

class PeerProcess {
public:
    // Starts the program with the arguments; pump runs whenever the test waits for it.
    PeerProcess(const char* program, std::vector<std::string> args, std::function<void()> pump)
        : pump_(std::move(pump)) {
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::vector<char*> env = unsharded();
        if (posix_spawn(&pid_, program, &actions, nullptr, argv.data(), env.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~PeerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // The next line it prints; empty when it stopped first or stayed silent for ten seconds.
    std::string Line() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) {
            pump_();
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            char c = 0;
            if (read(out_, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
        return line;
    }
    // Its exit code; -1 when it did not start or does not end within ten seconds.
    int Exit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            pump_();
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            pollfd none{-1, 0, 0};
            poll(&none, 0, 5);
        }
        return -1;
    }

private:
    // The environment without CTest's shard of the test binary: a peer that is the test binary
    // itself runs the one test its filter names, whatever shard started it.
    static std::vector<char*> unsharded() {
        std::vector<char*> env;
        for (char** v = environ; *v; ++v) {
            const std::string entry(*v);
            if (entry.rfind("GTEST_SHARD_INDEX=", 0) == 0) continue;
            if (entry.rfind("GTEST_TOTAL_SHARDS=", 0) == 0) continue;
            env.push_back(*v);
        }
        env.push_back(nullptr);
        return env;
    }

    std::function<void()> pump_;
    pid_t pid_ = 0;
    int out_ = -1;
};

}  // namespace tltest
