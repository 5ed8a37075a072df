// The program's tests: the built program started as a child in a tree of its own, as a user
// would start it, with its files, standard error and exit status read afterwards.
//
// The tree is tests/support/programtree.h's.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/programtree.h"
#include "tests/support/scratch.h"

extern char** environ;

namespace apptest {

// How long a test waits for the program before it calls it a failure.
constexpr int32_t kPatienceMs = 30000;

// Waits, looking every few milliseconds for at most kPatienceMs, until the condition holds.
inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

using tltest::ProgramTree;

// One run of the program: started in the tree's work folder with the arguments after the
// program's name, its standard output and error into the tree's files, and the test's
// environment changed by the settings ("NAME=value" sets, a bare "NAME" removes). By default
// it has no display: a box that waited for a user would stall the test. A child still running
// when the object goes is killed.
class Program {
public:
    Program(const ProgramTree& tree, const std::vector<std::string>& arguments,
            const std::vector<std::string>& settings = {"TOLVANE_HEADLESS=1"})
        : tree_(tree) {
        std::vector<std::string> line{tree.program};
        line.insert(line.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : line) argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = environment(settings);
        std::vector<char*> envp;
        for (std::string& text : variables) envp.push_back(text.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, tree.work.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, tree.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, tree.errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int refused =
            posix_spawn(&pid_, tree.program.c_str(), &actions, nullptr, argv.data(), envp.data());
        if (refused != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_GT(pid_, 0) << "the program did not start";
    }
    ~Program() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Signal(int signal) { kill(pid_, signal); }
    // The exit code, 128 + the signal for a child a signal ended, -1 for one that did not end
    // in time (it is killed).
    int Wait() {
        if (pid_ <= 0) return -1;
        const int fd = int(syscall(SYS_pidfd_open, pid_, 0));
        pollfd ended{fd, POLLIN, 0};
        const bool done = fd >= 0 && poll(&ended, 1, kPatienceMs) == 1;
        if (fd >= 0) close(fd);
        if (!done) kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        if (!done) return -1;
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WEXITSTATUS(status);
    }
    // Standard error so far.
    std::string Errors() const { return tltest::ReadText(tree_.errors); }

private:
    static std::string nameOf(std::string_view setting) {
        return std::string(setting.substr(0, setting.find('=')));
    }
    static std::vector<std::string> environment(const std::vector<std::string>& settings) {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            bool replaced = false;
            for (const std::string& setting : settings)
                replaced = replaced || nameOf(*variable) == nameOf(setting);
            if (!replaced) variables.emplace_back(*variable);
        }
        for (const std::string& setting : settings) {
            if (setting.find('=') != std::string::npos) variables.push_back(setting);
        }
        return variables;
    }

    const ProgramTree& tree_;
    pid_t pid_ = 0;
};

// The dynamic loader's account of the objects it maps into a program started with
// LoaderAccount(folder) among its settings: their names as they were asked for
// ("libcairo.so.2"), those loaded at start and those opened later alike.
inline std::string LoaderAccount(const std::string& folder) {
    return "LD_DEBUG_OUTPUT=" + folder + "/loader";
}
inline std::set<std::string> LoadedObjects(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("loader.", 0) != 0) continue;
        const std::string text = tltest::ReadText(entry.path().string());
        constexpr std::string_view kMapped = " [0];  generating link map";
        for (size_t end = text.find(kMapped); end != std::string::npos;
             end = text.find(kMapped, end + 1)) {
            const size_t start = text.rfind("file=", end) + 5;
            names.insert(text.substr(start, end - start));
        }
    }
    return names;
}

// Runs the program to its end: its exit status (see Program::Wait).
inline int RunProgram(const ProgramTree& tree, const std::vector<std::string>& arguments) {
    Program program(tree, arguments);
    return program.Wait();
}

}  // namespace apptest
