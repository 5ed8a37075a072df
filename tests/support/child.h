// Test support: child processes, forked to run a body or started to run a command.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace tltest {

// Runs the body in a forked child and gives its exit code (-1 when it did not exit normally).
inline int RunInChild(const std::function<int()>& body) {
    std::fflush(nullptr);  // else the child writes the parent's buffered output again
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The standard output of a shell command (a reference script under tests/data, a tool); the
// command must end with status 0.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

}  // namespace tltest
