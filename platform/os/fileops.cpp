/*
 * Turns names and descriptors into system calls made through sys, and their outcome into a bool
 * and an errno value. Done does this for most calls, and runs before any closing call that could
 * change errno. The three info functions differ only in what they hand to StatInto, which fills a
 * FileInfo from statx. Rename tries the kernel's no-replace flag first and falls back on
 * RenameByLink. Local times go back through ToUnixSeconds to reach the time zone functions.
 */
#include "platform/os/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <numeric>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kEpochDelta = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;

// The argument is evaluated before the body reads errno, so a call written inside the argument has
// already set it.
bool Done(bool ok, int32_t& error) {
    error = ok ? 0 : errno;
    return ok;
}

// Times before 1601 become 0, as the unsigned result cannot hold them. One second and 500 ns after
// 1970 gives 11644473601 * 10000000 + 5.
uint64_t ToFileTime(const statx_timestamp& t) {
    if (t.tv_sec < -kEpochDelta) return 0;
    return uint64_t(t.tv_sec + kEpochDelta) * kTicksPerSecond + t.tv_nsec / 100;
}

// The unsigned division drops the fraction of a second, and the signed subtraction lets times
// before 1970 come out negative: file time 0 gives -11644473600.
int64_t ToUnixSeconds(uint64_t fileTime) {
    return int64_t(fileTime / kTicksPerSecond) - kEpochDelta;
}

bool StatInto(int dirFd, const char* path, int flags, FileInfo& info, int32_t& error) {
    struct statx st {};
    if (!Done(sys.statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) == 0, error))
        return false;
    info.size = st.stx_size;
    // The mask tells whether the file system supplied a birth time; without that bit the field
    // means nothing.
    info.creationTime = ToFileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
    info.writeTime = ToFileTime(st.stx_mtime);
    info.changed = {st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec};
    info.written = {st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec};
    info.directory = S_ISDIR(st.stx_mode);
    info.regular = S_ISREG(st.stx_mode);
    info.link = S_ISLNK(st.stx_mode);
    // Major number in the upper half, minor in the lower, so that distinct pairs stay distinct: 8
    // and 1 give 0x800000001.
    info.device = (uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor;
    info.inode = st.stx_ino;
    info.links = st.stx_nlink;
    info.mode = st.stx_mode & 07777;
    return true;
}

// For file systems without renameat2: a hard link fails on an existing target, so nothing is
// replaced; the old name goes only once the new one stands.
bool RenameByLink(const char* from, const char* to, int32_t& error) {
    if (!Done(sys.link(from, to) == 0, error)) return false;
    if (sys.unlink(from) == 0) return true;
    // Saved before the new name is taken back, as that unlink may set errno itself.
    error = errno;
    sys.unlink(to);
    return false;
}

}  // namespace

StampTime StampClock() {
    timespec now{};
    sys.clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return {now.tv_sec, uint32_t(now.tv_nsec)};
}

// The grain is estimated from the time itself. With 4000000 nanos the greatest common divisor with
// a second is 4000000, so the change counts as settled 8 ms later; with 0 nanos the wait is four
// seconds.
bool StampSettled(const StampTime& changed, const StampTime& now) {
    constexpr int64_t kNanosPerSecond = 1000000000;
    // A grain is a divisor of a second, and a time cut to it a multiple of it.
    const int64_t grain = changed.nanos == 0 ? 2 * kNanosPerSecond
                                             : std::gcd(int64_t(changed.nanos), kNanosPerSecond);
    const auto nanos = [](const StampTime& t) {
        // 128 bits, because 64 bits of nanoseconds reach only about 292 years either side of 1970.
        return __int128(t.seconds) * kNanosPerSecond + t.nanos;
    };
    return nanos(changed) + 2 * grain <= nanos(now);
}

bool LocalFileSystem(const char* path) {
    struct statfs status {};
    // A path that cannot be examined counts as not local, as does a type not listed below.
    if (sys.statfs(path, &status) != 0) return false;
    switch (static_cast<uint64_t>(status.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x01021994:  // tmpfs
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x794C7630:  // overlayfs, over one of these
            return true;
        default: return false;
    }
}

bool Exists(const char* path, int32_t& error) {
    struct stat st;
    return Done(sys.stat(path, &st) == 0, error);
}

bool RemoveFile(const char* path, int32_t& error) { return Done(sys.unlink(path) == 0, error); }

bool MakeDir(const char* path, int32_t& error) { return Done(sys.mkdir(path, 0777) == 0, error); }

bool SyncFolder(const char* path, int32_t& error) {
    const int fd = sys.open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (!Done(fd >= 0, error)) return false;
    // The result is taken before the close, which could overwrite errno.
    const bool synced = Done(sys.fsync(fd) == 0, error);
    sys.close(fd);
    return synced;
}

bool ReadHead(const char* path, void* buffer, uint32_t n, uint32_t& done, int32_t& error) {
    done = 0;
    // Not held up by a name that is a pipe.
    const int fd = sys.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (!Done(fd >= 0, error)) return false;
    ssize_t got = 0;
    do {
        // A single read at offset 0, repeated only when a signal interrupts it; a file shorter
        // than n gives a smaller count, and an empty one gives 0 with success.
        got = sys.pread(fd, buffer, n, 0);
    } while (got < 0 && errno == EINTR);
    const bool read = Done(got >= 0, error);
    sys.close(fd);
    if (read) done = uint32_t(got);
    return read;
}

bool RemoveDir(const char* path, int32_t& error) { return Done(sys.rmdir(path) == 0, error); }

bool ChangeDir(const char* path, int32_t& error) { return Done(sys.chdir(path) == 0, error); }

bool CurrentDir(std::string& path, int32_t& error) {
    std::string buffer(256, '\0');
    // ERANGE alone means the buffer is too small, so it doubles from 256 to 512 and on; other
    // errors end the call with path untouched.
    while (sys.getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return Done(false, error);
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the string at the terminating zero, dropping the unused rest of the buffer.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    path = std::move(buffer);
    error = 0;
    return true;
}

bool Rename(const char* from, const char* to, int32_t& error) {
    if (Done(sys.renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0, error))
        return true;
    // Only these two say that the flag or the call is not supported. Other errors, such as EEXIST,
    // are the final answer and must not lead to a second attempt.
    if (error != EINVAL && error != ENOSYS) return false;
    return RenameByLink(from, to, error);
}

bool Replace(const char* from, const char* to, int32_t& error) {
    return Done(sys.renameat2(AT_FDCWD, from, AT_FDCWD, to, 0) == 0, error);
}

bool Exchange(const char* one, const char* other, int32_t& error) {
    return Done(sys.renameat2(AT_FDCWD, one, AT_FDCWD, other, RENAME_EXCHANGE) == 0, error);
}

bool GetFileInfo(const char* path, FileInfo& info, int32_t& error) {
    return StatInto(AT_FDCWD, path, 0, info, error);
}

bool GetEntryInfo(const char* path, FileInfo& info, int32_t& error) {
    return StatInto(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, info, error);
}

bool GetDescriptorInfo(int32_t descriptor, FileInfo& info, int32_t& error) {
    return StatInto(descriptor, "", AT_EMPTY_PATH, info, error);
}

bool RealPath(const char* path, std::string& real, int32_t& error) {
    // Given a null buffer, realpath allocates the result with malloc, so it is released with free
    // once copied.
    char* found = sys.realpath(path, nullptr);
    if (!Done(found != nullptr, error)) return false;
    real = found;
    std::free(found);
    return true;
}

DirectoryList::~DirectoryList() { Close(); }

bool DirectoryList::Open(const char* path, int32_t& error) {
    // An object can be opened again: the earlier listing is released first, even if the new open
    // then fails.
    Close();
    dir_ = sys.opendir(path);
    return Done(dir_ != nullptr, error);
}

bool DirectoryList::Next(std::string& name, Kind& kind, int32_t& error) {
    error = 0;
    if (!dir_) return false;
    // readdir returns null both at the end and on failure, and leaves errno alone at the end;
    // clearing it first makes 0 mean the end.
    errno = 0;
    const dirent* entry = sys.readdir(dir_);
    if (!entry) return Done(false, error);
    name = entry->d_name;
    kind = entry->d_type == DT_DIR   ? Kind::directory
           : entry->d_type == DT_REG ? Kind::regular
                                     : Kind::other;
    return true;
}

bool DirectoryList::Next(std::string& name, bool& directory, int32_t& error) {
    Kind kind = Kind::other;
    const bool next = Next(name, kind, error);
    directory = kind == Kind::directory;
    return next;
}

void DirectoryList::Close() {
    if (dir_) sys.closedir(dir_);
    // Cleared so that a second Close, or the destructor after one, does not release the listing
    // twice.
    dir_ = nullptr;
}

uint64_t LocalFileTime(uint64_t fileTime) {
    const int64_t shift = LocalOffset(ToUnixSeconds(fileTime)) * kTicksPerSecond;
    // A shift that would reach before 1601 gives 0 instead of wrapping round to a huge time.
    if (shift < 0 && uint64_t(-shift) > fileTime) return 0;
    // A negative shift converts to its value modulo 2^64, so the addition subtracts it.
    return fileTime + uint64_t(shift);
}

CivilTime LocalCivilTime(uint64_t fileTime) { return LocalCivil(ToUnixSeconds(fileTime)); }

}  // namespace os
