// A sandbox for targets whose input may name files, programs and hosts (templates): for the life
// of the object the system-call table refuses paths outside the scratch folder, starting
// programs and reaching other hosts, and the current folder is the scratch folder.
#pragma once
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "fuzz/fuzzing.h"
#include "platform/os/syscalls.h"

namespace tlfuzz {

// Replaces entries of the shared system-call table while the object lives, and puts the saved
// table back at the end. The replacements are lambdas without captures, so they reach the saved
// table through a static pointer to the current object. A path call goes on to the saved entry
// when its paths lie in the scratch folder, and otherwise fails with EACCES. One object may live
// at a time, since a second would save the replacements as its originals.
class Sandbox {
public:
    Sandbox() : saved_(os::sys) {
        // Calls the system's chdir directly, before the table's entry starts to refuse every
        // change of folder.
        if (chdir(ScratchFolder().c_str()) != 0) Broken("the scratch folder");
        os::sys.open = [](const char* path, int flags, mode_t mode) {
            return inside(path) ? saved().open(path, flags, mode) : refuse();
        };
        os::sys.stat = [](const char* path, struct stat* status) {
            return inside(path) ? saved().stat(path, status) : refuse();
        };
        os::sys.lstat = [](const char* path, struct stat* status) {
            return inside(path) ? saved().lstat(path, status) : refuse();
        };
        os::sys.statx = [](int dir, const char* path, int flags, unsigned int mask,
                           struct statx* status) {
            return inside(path) ? saved().statx(dir, path, flags, mask, status) : refuse();
        };
        os::sys.unlink = [](const char* path) {
            return inside(path) ? saved().unlink(path) : refuse();
        };
        os::sys.mkdir = [](const char* path, mode_t mode) {
            return inside(path) ? saved().mkdir(path, mode) : refuse();
        };
        os::sys.rmdir = [](const char* path) {
            return inside(path) ? saved().rmdir(path) : refuse();
        };
        // One outside name is enough to refuse the call, here and for renames.
        os::sys.link = [](const char* from, const char* to) {
            return inside(from) && inside(to) ? saved().link(from, to) : refuse();
        };
        os::sys.renameat2 = [](int fromDir, const char* from, int toDir, const char* to,
                               unsigned int flags) {
            return inside(from) && inside(to) ? saved().renameat2(fromDir, from, toDir, to, flags)
                                              : refuse();
        };
        os::sys.chdir = [](const char*) { return refuse(); };
        // Sets errno by hand, since refuse() gives an int and a failed opendir gives null.
        os::sys.opendir = [](const char* path) -> DIR* {
            if (inside(path)) return saved().opendir(path);
            errno = EACCES;
            return nullptr;
        };
        // Failure is the returned error number itself, not -1 with errno.
        os::sys.posix_spawnp = [](pid_t*, const char*, const posix_spawn_file_actions_t*,
                                  const posix_spawnattr_t*, char* const*, char* const*) {
            return EACCES;
        };
        os::sys.connect = [](int, const struct sockaddr*, socklen_t) { return refuse(); };
    }
    ~Sandbox() { os::sys = saved_; }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

private:
    static const os::Syscalls& saved() { return current()->saved_; }
    static Sandbox*& current() {
        static Sandbox* sandbox = nullptr;
        return sandbox;
    }
    static int refuse() {
        errno = EACCES;
        return -1;
    }
    // Inside the scratch folder once "." and ".." steps are worked out; a relative path is
    // read against the scratch folder, the current one.
    static bool inside(const char* path) {
        if (!path) return false;
        const std::filesystem::path folder = ScratchFolder();
        // Joining an absolute path drops the folder. With the folder /tmp/s, "a/../b" becomes
        // /tmp/s/b and passes, while "../b" becomes /tmp/b and is refused.
        const std::filesystem::path full = (folder / path).lexically_normal();
        const std::string text = full.string();
        const std::string root = folder.string();
        // The slash after the prefix keeps /tmp/s2/f from passing as inside /tmp/s.
        return text.compare(0, root.size(), root) == 0 &&
               (text.size() == root.size() || text[root.size()] == '/');
    }

    const os::Syscalls saved_;
    // Declared after saved_, so the pointer is set once the copy exists and before the
    // constructor's body installs the replacements. It is cleared after the destructor's body has
    // restored the table.
    struct Register {
        explicit Register(Sandbox* sandbox) { current() = sandbox; }
        ~Register() { current() = nullptr; }
    } register_{this};
};

}  // namespace tlfuzz
