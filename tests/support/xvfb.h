// Test support: a private Xvfb server on a free display. The server names its display through
// -displayfd, so no number is guessed and no fixed wait is needed; it stops with the object.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace tltest {

class Xvfb {
public:
    // Starts a server with one screen of the geometry ("1024x768x24"), without the extension
    // when one is named; Display() is empty when Xvfb is missing or did not come up within a few
    // seconds.
    explicit Xvfb(const char* screen, const char* withoutExtension = nullptr) {
        int fds[2];
        if (pipe(fds) != 0) return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        std::vector<const char*> argv{"Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                                      screen, "-nolisten",  "tcp",      "-noreset"};
        if (withoutExtension) argv.insert(argv.end(), {"-extension", withoutExtension});
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                          const_cast<char* const*>(argv.data()), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!spawned) pid_ = 0;
        if (spawned) readDisplay(fds[0]);
        close(fds[0]);
        if (display_.empty()) Stop();
    }
    ~Xvfb() { Stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return display_; }
    pid_t Pid() const { return pid_; }

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    // The display number, one line; an end of file means the server gave up.
    void readDisplay(int fd) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string number;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return;
            char c = 0;
            if (read(fd, &c, 1) != 1) return;
            if (c == '\n') break;
            number += c;
        }
        if (!number.empty()) display_ = ":" + number;
    }

    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace tltest
