/*
 * Copies and creates files through sys, opening its descriptors close-on-exec. A copy keeps a
 * fixed order: the source is opened and examined, the target is compared with it, and only then is
 * the target opened, which empties it. The bytes go across first and the times after them.
 */
#include "platform/os/filecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/syscalls.h"

namespace os {

namespace {

bool failed(int32_t& error) {
    error = errno;
    return false;
}

// A write may take fewer bytes than offered: if 40000 of 65536 are taken, the next starts at 40000
// with 25536 left.
bool copyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t n = sys.read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = sys.write(to, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

}  // namespace

bool CopyFile(const char* from, const char* to, int32_t& error) {
    const int in = sys.open(from, O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return failed(error);
    struct stat source;
    struct stat target;
    if (sys.fstat(in, &source) != 0) {
        failed(error);
        sys.close(in);
        return false;
    }
    // A failed stat, as for a missing target, counts as a different file.
    const bool same = sys.stat(to, &target) == 0 && target.st_dev == source.st_dev &&
                      target.st_ino == source.st_ino;
    if (same) {
        sys.close(in);
        error = EINVAL;
        return false;
    }
    const int out = sys.open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, source.st_mode & 07777);
    if (out < 0) {
        failed(error);
        sys.close(in);
        return false;
    }
    // Stamped after the last write, since writing moves the modification time.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    bool ok = copyBytes(in, out) && sys.futimens(out, times) == 0;
    error = ok ? 0 : errno;
    // A close error counts only when nothing failed earlier, so the first errno stands.
    if (sys.close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    sys.close(in);
    return ok;
}

bool CreateNew(const char* path, int32_t& error) {
    const int fd = sys.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failed(error);
    sys.close(fd);
    error = 0;
    return true;
}

bool IsSymbolicLink(const char* path) {
    struct stat st;
    return sys.lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace os
