// The one door to the operating system: every call that platform/os makes to the kernel or to
// the C library's system services goes through the table `os::sys`.
//
// Rule for platform code: never call the system directly. Add the call to `Syscalls` below (one
// line, named as the system names it, in the group it belongs to; a variadic call gets a fixed
// signature in syscalls.cpp) and call it as `sys.name(...)`. Nothing outside platform/ calls the
// system at all. Locks, condition variables and atomics of the C++ library, and the C library's
// pure computations (signal sets, thread attributes, gmtime_r) are not system calls here.
//
// Tests swap entries (tests/support/syscallfault.h) to fail the Nth call with a chosen errno, to
// end a read or write short, to end the process at a call, or to fix the clock. A swap is made
// while no other thread calls the system, and undone the same way. Cost when nothing is swapped:
// one indirect call.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace os {

struct Syscalls {
    // Descriptors and their bytes.
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*write)(int fd, const void* data, size_t count);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* data, size_t count, off_t offset);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat* status);
    int (*fsync)(int fd);
    int (*fdatasync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*fchmod)(int fd, mode_t mode);
    // Flags (F_GETFL, with a null lock) and byte-range locks (F_OFD_SETLK).
    int (*fcntl)(int fd, int command, struct flock* lock);
    int (*posix_fadvise)(int fd, off_t offset, off_t length, int advice);
    int (*poll)(struct pollfd* fds, nfds_t count, int timeoutMs);
    // Many descriptors watched at once, reported as they are ready.
    int (*epoll_create1)(int flags);
    int (*epoll_ctl)(int epollFd, int operation, int fd, struct epoll_event* event);
    int (*epoll_wait)(int epollFd, struct epoll_event* events, int most, int timeoutMs);
    int (*pipe2)(int ends[2], int flags);
    // A counter that polls readable while it is not 0 (a thread's wake-up call).
    int (*eventfd)(unsigned int initial, int flags);
    // Whole-file advisory locks (LOCK_EX | LOCK_NB), which serial devices take.
    int (*flock)(int fd, int operation);

    // Names in the file system.
    int (*stat)(const char* path, struct stat* status);
    int (*lstat)(const char* path, struct stat* status);
    // With a null buffer: a new one, which the caller frees.
    char* (*realpath)(const char* path, char* resolved);
    int (*futimens)(int fd, const struct timespec times[2]);
    int (*statx)(int dirFd, const char* path, int flags, unsigned int mask, struct statx* status);
    int (*unlink)(const char* path);
    int (*link)(const char* from, const char* to);
    int (*renameat2)(int fromDir, const char* from, int toDir, const char* to, unsigned int flags);
    int (*mkdir)(const char* path, mode_t mode);
    int (*rmdir)(const char* path);
    int (*chdir)(const char* path);
    char* (*getcwd)(char* buffer, size_t size);
    DIR* (*opendir)(const char* path);
    // Null at the end (errno unchanged) and on a failure (errno set).
    struct dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
    // Change notices of folders and files (inotify), and the kind of file system a path is on.
    int (*inotify_init1)(int flags);
    int (*inotify_add_watch)(int fd, const char* path, uint32_t mask);
    int (*statfs)(const char* path, struct statfs* status);

    // Time: the wall clock, the tick (CLOCK_MONOTONIC), the local zone, sleeping.
    int (*clock_gettime)(clockid_t clock, struct timespec* now);
    struct tm* (*localtime_r)(const time_t* seconds, struct tm* local);
    int (*nanosleep)(const struct timespec* wanted, struct timespec* left);

    // The terminal.
    int (*tcgetattr)(int fd, struct termios* settings);
    int (*tcsetattr)(int fd, int when, const struct termios* settings);
    int (*tcflush)(int fd, int queue);
    // Requests without an argument, such as TIOCEXCL and TIOCNXCL.
    int (*ioctl)(int fd, unsigned long request);

    // Threads and signals. The pthread calls answer an error number instead of setting errno.
    int (*pthread_create)(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*routine)(void*), void* argument);
    int (*pthread_join)(pthread_t thread, void** result);
    int (*pthread_detach)(pthread_t thread);
    int (*pthread_sigmask)(int how, const sigset_t* set, sigset_t* old);
    int (*sigpending)(sigset_t* set);
    int (*sigtimedwait)(const sigset_t* set, siginfo_t* info, const struct timespec* timeout);
    // The signal to one thread of this process, named by its kernel id.
    int (*tgkill)(pid_t thread, int signal);
    pid_t (*gettid)();

    // Child processes. posix_spawnp answers an error number instead of setting errno.
    int (*posix_spawnp)(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                        const posix_spawnattr_t* attributes, char* const argv[],
                        char* const envp[]);
    // The working directory a spawned child starts in.
    int (*posix_spawn_file_actions_addchdir_np)(posix_spawn_file_actions_t* actions,
                                                const char* path);
    pid_t (*waitpid)(pid_t pid, int* status, int options);
    // A descriptor that polls readable once the process has ended.
    int (*pidfd_open)(pid_t pid, unsigned int flags);
    int (*kill)(pid_t pid, int signal);
    // TCP sockets and the resolver; ioctl_value is ioctl with an int argument (FIONREAD).
    int (*socket)(int domain, int type, int protocol);
    int (*bind)(int fd, const struct sockaddr* address, socklen_t length);
    int (*listen)(int fd, int backlog);
    int (*accept4)(int fd, struct sockaddr* address, socklen_t* length, int flags);
    int (*connect)(int fd, const struct sockaddr* address, socklen_t length);
    ssize_t (*send)(int fd, const void* data, size_t count, int flags);
    ssize_t (*recv)(int fd, void* buffer, size_t count, int flags);
    int (*shutdown)(int fd, int how);
    int (*setsockopt)(int fd, int level, int name, const void* value, socklen_t length);
    int (*getsockopt)(int fd, int level, int name, void* value, socklen_t* length);
    int (*getsockname)(int fd, struct sockaddr* address, socklen_t* length);
    int (*ioctl_value)(int fd, unsigned long request, int* value);
    int (*getaddrinfo)(const char* host, const char* service, const struct addrinfo* hints,
                       struct addrinfo** found);
    void (*freeaddrinfo)(struct addrinfo* found);
    int (*gethostname)(char* name, size_t length);

    // The process's surroundings.
    long (*sysconf)(int name);
    char* (*getenv)(const char* name);
    int (*setenv)(const char* name, const char* value, int overwrite);
    // Random identifiers (libuuid).
    void (*uuid_generate)(unsigned char* out);

    // Shared libraries opened by name (library.h).
    void* (*dlopen)(const char* name, int flags);
    void* (*dlsym)(void* library, const char* name);
    int (*dlclose)(void* library);
    char* (*dlerror)();
};

// The table in use, and the system's own entries to put back.
extern Syscalls sys;
extern const Syscalls kSystemCalls;

}  // namespace os
