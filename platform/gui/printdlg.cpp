#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/commdlgdata.h"
#include "platform/gui/controls.h"
#include "platform/gui/message.h"
#include "platform/gui/print.h"
#include "platform/os/syscalls.h"

extern char** environ;

namespace gui {

namespace {

// How long lpstat may take before it is given up.
constexpr int32_t lpstatTimeoutMs = 5000;

// The environment of lpstat: the caller's, with its texts in English so they can be read.
std::vector<std::string> lpstatEnvironment() {
    std::vector<std::string> out;
    for (char** at = environ; at && *at; ++at) {
        if (std::strncmp(*at, "LC_ALL=", 7) != 0) out.emplace_back(*at);
    }
    out.emplace_back("LC_ALL=C");
    return out;
}

// Reads what the child writes until it closes its output (true) or the time is up.
bool lpstatRead(int fd, std::string& out) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lpstatTimeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{fd, POLLIN, 0};
        if (os::sys.poll(&wait, 1, int(left.count())) <= 0) return false;
        const ssize_t got = os::sys.read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) return false;
        out.append(buffer, size_t(got));
    }
}

// The output of `lpstat OPTION`, empty when it cannot be run or fails.
std::string lpstatOutput(const char* option) {
    int pipeEnds[2];
    if (os::sys.pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> environment = lpstatEnvironment();
    std::vector<char*> envp;
    for (std::string& one : environment) envp.push_back(one.data());
    envp.push_back(nullptr);
    char program[] = "lpstat";
    std::string flag = option;
    char* argv[] = {program, flag.data(), nullptr};
    pid_t child = 0;
    const int failed = os::sys.posix_spawnp(&child, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    os::sys.close(pipeEnds[1]);
    std::string out;
    const bool ended = !failed && lpstatRead(pipeEnds[0], out);
    os::sys.close(pipeEnds[0]);
    if (failed) return {};
    // A child that outlived its time is stopped; either way it is reaped here.
    if (!ended) os::sys.kill(child, SIGKILL);
    int status = 0;
    while (os::sys.waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// The words of a line, split at blanks.
std::vector<std::string> lpstatWords(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && uint8_t(line[at]) <= 32) ++at;
        size_t end = at;
        while (end < line.size() && uint8_t(line[end]) > 32) ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The queue a line names when it takes documents: "NAME accepting requests since ..." from
// -a, "printer NAME is idle. enabled since ..." from -p. Indented lines say more of the one
// above.
std::string lpstatQueue(const std::string& line, bool printers) {
    if (line.empty() || uint8_t(line[0]) <= 32) return {};
    const std::vector<std::string> words = lpstatWords(line);
    if (printers) {
        if (words.size() < 3 || words[0] != "printer") return {};
        for (const std::string& word : words) {
            if (word == "disabled") return {};
        }
        return words[1];
    }
    if (words.size() < 2 || words[1] != "accepting") return {};
    return words[0];
}

std::vector<std::string> lpstatQueues(bool printers) {
    const std::string out = lpstatOutput(printers ? "-p" : "-a");
    std::vector<std::string> queues;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = std::min(out.find('\n', at), out.size());
        const std::string queue = lpstatQueue(out.substr(at, end - at), printers);
        if (!queue.empty()) queues.push_back(queue);
        at = end + 1;
    }
    return queues;
}

constexpr int32_t printerListId = 1139;

}  // namespace

namespace detail {

DialogTemplate PrintDialogBox::Layout() {
    static const DialogItem items[] = {
        {LISTBOX_CLASS, "PDF file", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 10, 26, 300, 124,
         printerListId},
        {BUTTON_CLASS, "Print", WS_TABSTOP | BS_DEFPUSHBUTTON, 140, 162, 80, 24, IDOK},
        {BUTTON_CLASS, "Cancel", WS_TABSTOP, 230, 162, 80, 24, IDCANCEL},
    };
    return {"Print", 320, 196, items, int32_t(std::size(items))};
}

void PrintDialogBox::ListQueues() {
    const HWND list = Item(printerListId);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(list, LB_ADDSTRING, 0, LPARAM("PDF file"));
    queues_ = ListPrintQueues();
    for (const std::string& queue : queues_) {
        SendMessage(list, LB_ADDSTRING, 0, LPARAM(queue.c_str()));
    }
    SendMessage(list, LB_SETCURSEL, 0, 0);
}

std::string PrintDialogBox::Queue() const {
    const LRESULT index = SendMessage(Item(printerListId), LB_GETCURSEL, 0, 0);
    return index >= 1 && size_t(index) <= queues_.size() ? queues_[size_t(index) - 1] : "";
}

bool PrintDialogBox::Command(int32_t id, uint32_t code) {
    if (id != IDOK && !(id == printerListId && code == LBN_DBLCLK)) return false;
    End(true);
    return true;
}

void PrintDialogBox::Paint(HDC dc) { CommonDialogLabel(dc, 10, 8, "Printer:"); }

}  // namespace detail

std::vector<std::string> ListPrintQueues() {
    std::vector<std::string> queues = lpstatQueues(false);
    if (queues.empty()) queues = lpstatQueues(true);
    return queues;
}

}  // namespace gui
