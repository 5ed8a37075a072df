// Test support: a child process on a fresh pseudo-terminal, typed at and read by the test.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tltest {

// How long a test waits for a child to show something or to end.
constexpr int kWaitMs = 10000;

// Runs the body in a child process whose controlling terminal is a fresh pseudo-terminal, so
// that the console is that terminal; the test types at the other side and reads what the
// child shows. The child's output is left unprocessed, so it arrives exactly as written.
// The body answers 0, or the number of the first check that failed.
class PtyChild {
public:
    explicit PtyChild(const std::function<int()>& body) {
        // Output still buffered here would reach the child's terminal too.
        std::fflush(nullptr);
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ != 0) return;
        termios settings{};
        tcgetattr(STDIN_FILENO, &settings);
        settings.c_oflag &= ~tcflag_t(ONLCR);
        tcsetattr(STDIN_FILENO, TCSANOW, &settings);
        _exit(body());
    }
    ~PtyChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool Started() const { return pid_ > 0; }
    const std::string& Shown() const { return shown_; }

    void Type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }

    // Reads what the child shows until it holds the text; false when the child goes or
    // kWaitMs passes first.
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (shown_.find(text) == std::string::npos) {
            if (!readSome(deadline)) return false;
        }
        return true;
    }

    // Reads the child's last output and gives its exit code; -1 when it did not exit normally
    // or did not end within kWaitMs.
    int Finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (readSome(deadline)) {}
        int status = 0;
        if (std::chrono::steady_clock::now() >= deadline) kill(pid_, SIGKILL);
        const pid_t ended = waitpid(pid_, &status, 0);
        pid_ = -1;
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) != 1) return false;
        char buffer[512];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        shown_.append(buffer, size_t(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string shown_;
};

}  // namespace tltest
