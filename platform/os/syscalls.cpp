/*
 * Binds each entry of the system-call table to a real function, so that a call such as
 * sys.read(...) loads a pointer and jumps through it. Most entries point straight at the C
 * library; the small wrappers cover calls whose own signature does not fit the table. Nothing here
 * retries or translates: results and errno reach the caller as the system left them, which is why
 * Terminal loops on EINTR itself.
 */
#include "platform/os/syscalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdlib>

namespace os {

namespace {

// open, fcntl and ioctl take their last argument through "...": the table needs a fixed
// signature.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// F_GETFL ignores the third argument, so one pointer signature serves it and the lock commands.
int Control(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

// Passes no third argument, so a request that reads or fills an int must go through DeviceValue
// instead.
int DeviceControl(int fd, unsigned long request) { return ::ioctl(fd, request); }

pid_t ThreadId() { return ::gettid(); }

// Naming this process as well makes a thread id that now belongs to another process fail with
// ESRCH instead of signalling a stranger.
int ThreadKill(pid_t thread, int signal) { return ::tgkill(::getpid(), thread, signal); }

// syscall returns a long: a descriptor, or -1 with errno set, and both survive the narrowing to
// int.
int ProcessFd(pid_t pid, unsigned int flags) { return int(::syscall(SYS_pidfd_open, pid, flags)); }
int DeviceValue(int fd, unsigned long request, int* value) { return ::ioctl(fd, request, value); }

}  // namespace

// Designated initializers must follow the order of the members in Syscalls. A member left out here
// would compile as a null pointer and crash at its first call.
const Syscalls kSystemCalls = {
    .open = OpenFile,
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .pread = ::pread,
    .pwrite = ::pwrite,
    .lseek = ::lseek,
    .fstat = ::fstat,
    .fsync = ::fsync,
    .fdatasync = ::fdatasync,
    .ftruncate = ::ftruncate,
    .fchmod = ::fchmod,
    .fcntl = Control,
    .posix_fadvise = ::posix_fadvise,
    .poll = ::poll,
    .epoll_create1 = ::epoll_create1,
    .epoll_ctl = ::epoll_ctl,
    .epoll_wait = ::epoll_wait,
    .pipe2 = ::pipe2,
    .eventfd = ::eventfd,
    .flock = ::flock,
    .stat = ::stat,
    .lstat = ::lstat,
    .realpath = ::realpath,
    .futimens = ::futimens,
    .statx = ::statx,
    .unlink = ::unlink,
    .link = ::link,
    .renameat2 = ::renameat2,
    .mkdir = ::mkdir,
    .rmdir = ::rmdir,
    .chdir = ::chdir,
    .getcwd = ::getcwd,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .inotify_init1 = ::inotify_init1,
    .inotify_add_watch = ::inotify_add_watch,
    .statfs = ::statfs,
    .clock_gettime = ::clock_gettime,
    .localtime_r = ::localtime_r,
    .nanosleep = ::nanosleep,
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .tcflush = ::tcflush,
    .ioctl = DeviceControl,
    .pthread_create = ::pthread_create,
    .pthread_join = ::pthread_join,
    .pthread_detach = ::pthread_detach,
    .pthread_sigmask = ::pthread_sigmask,
    .sigpending = ::sigpending,
    .sigtimedwait = ::sigtimedwait,
    .tgkill = ThreadKill,
    .gettid = ThreadId,
    .posix_spawnp = ::posix_spawnp,
    .posix_spawn_file_actions_addchdir_np = ::posix_spawn_file_actions_addchdir_np,
    .waitpid = ::waitpid,
    .pidfd_open = ProcessFd,
    .kill = ::kill,
    .socket = ::socket,
    .bind = ::bind,
    .listen = ::listen,
    .accept4 = ::accept4,
    .connect = ::connect,
    .send = ::send,
    .recv = ::recv,
    .shutdown = ::shutdown,
    .setsockopt = ::setsockopt,
    .getsockopt = ::getsockopt,
    .getsockname = ::getsockname,
    .ioctl_value = DeviceValue,
    .getaddrinfo = ::getaddrinfo,
    .freeaddrinfo = ::freeaddrinfo,
    .gethostname = ::gethostname,
    .sysconf = ::sysconf,
    .getenv = ::getenv,
    .setenv = ::setenv,
    .uuid_generate = ::uuid_generate,
    .dlopen = ::dlopen,
    .dlsym = ::dlsym,
    .dlclose = ::dlclose,
    .dlerror = ::dlerror,
};

// A copy, so replacing an entry here leaves kSystemCalls intact to restore from. The pointers are
// plain, not atomic.
Syscalls sys = kSystemCalls;

}  // namespace os
