#include "platform/os/syscalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdlib>

namespace os {

namespace {

// open, fcntl and ioctl take their last argument through "...": the table needs a fixed
// signature.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int Control(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }

int DeviceControl(int fd, unsigned long request) { return ::ioctl(fd, request); }

pid_t ThreadId() { return ::gettid(); }

}  // namespace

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
    .fcntl = Control,
    .posix_fadvise = ::posix_fadvise,
    .poll = ::poll,
    .flock = ::flock,
    .stat = ::stat,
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
    .gettid = ThreadId,
    .sysconf = ::sysconf,
    .getenv = ::getenv,
    .uuid_generate = ::uuid_generate,
};

Syscalls sys = kSystemCalls;

}  // namespace os
