/*
 * Wraps one file descriptor, with reads, writes, seeks and byte-range locks that answer true or
 * leave an error code behind. Operations on an open file pass through Usable, which clears the
 * last error and refuses a closed file, and failures pass through Fail. The object owns its
 * descriptor, and locks_ mirrors the ranges that descriptor holds, so the two change together on
 * lock, unlock, move and close.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/syscalls.h"

namespace os {

namespace {

int OpenFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::Input: return O_RDONLY;
        case OpenMode::Output: return O_WRONLY | O_CREAT | O_TRUNC;
        case OpenMode::Append: return O_WRONLY | O_CREAT | O_APPEND;
        // With O_SYNC a write returns only once the data has been handed to the storage; the
        // cached modes leave that to Flush or SyncData.
        case OpenMode::Update: return O_RDWR | O_CREAT | O_SYNC;
        case OpenMode::UpdateExisting: return O_RDWR | O_SYNC;
        case OpenMode::UpdateCached: return O_RDWR | O_CREAT;
        case OpenMode::UpdateExistingCached: return O_RDWR;
    }
    return O_RDONLY;
}

int Whence(SeekBase base) {
    switch (base) {
        case SeekBase::Begin: return SEEK_SET;
        case SeekBase::Current: return SEEK_CUR;
        case SeekBase::End: return SEEK_END;
    }
    return SEEK_SET;
}

}  // namespace

// The result of this close is lost; a caller that must know of a late write error calls Close
// itself.
File::~File() {
    if (fd_ >= 0) sys.close(fd_);
}

// The source ends up closed at -1, so that two objects never close the same descriptor. Its list
// is cleared explicitly because a moved-from vector may hold anything.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      writable_(std::exchange(other.writable_, false)),
      error_(std::exchange(other.error_, 0)),
      locks_(std::move(other.locks_)) {
    other.locks_.clear();
}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the very descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) sys.close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        writable_ = std::exchange(other.writable_, false);
        error_ = std::exchange(other.error_, 0);
        locks_ = std::move(other.locks_);
        other.locks_.clear();
    }
    return *this;
}

// Returns false so that a caller can report and leave in one expression, as in "result == 0 ||
// Fail(errno)".
bool File::Fail(int32_t error) {
    error_ = error;
    return false;
}

bool File::Usable() {
    error_ = 0;
    return fd_ >= 0 || Fail(EBADF);
}

bool File::Open(const char* path, OpenMode mode, Links links) {
    error_ = 0;
    // An open file is not replaced: the call fails and the present descriptor, its mode and its
    // locks stay as they are.
    if (fd_ >= 0) return Fail(EBUSY);
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    // O_NOFOLLOW concerns only the last part of the path; links among its directories are still
    // followed. O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = sys.open(path, OpenFlags(mode) | noFollow | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(errno);
    struct stat st;
    int32_t error = 0;
    // A directory can be opened for reading, so it has to be turned away here. Append seeks to the
    // end at once because O_APPEND moves the position only when writing, and Position would
    // otherwise report 0 until then. The code is kept in error since closing may overwrite errno.
    if (sys.fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (mode == OpenMode::Append && sys.lseek(fd, 0, SEEK_END) < 0)
        error = errno;
    if (error != 0) {
        sys.close(fd);
        return Fail(error);
    }
    // The system's files are read and written at scattered places (books, key hashes); the
    // hint only tunes read-ahead, so a file that takes no hint (a pipe) is fine.
    sys.posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // Set only after the checks have passed, so a failed Open leaves the object closed.
    fd_ = fd;
    writable_ = mode != OpenMode::Input;
    return true;
}

bool File::Close() {
    if (!Usable()) return false;
    // The descriptor is given up before the result is known: after a failed close its number may
    // already belong to another file, so it must not be closed again.
    const int result = sys.close(std::exchange(fd_, -1));
    writable_ = false;
    locks_.clear();
    return result == 0 || Fail(errno);
}

// Goes on after short reads, so success with done below count means the end of the file. After a
// failure done still counts the bytes already in the buffer.
bool File::Read(void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    if (!Usable()) return false;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = sys.read(fd_, bytes + done, count - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        done += uint32_t(n);
    }
    return true;
}

bool File::Write(const void* data, uint32_t count) {
    if (!Usable()) return false;
    const auto* bytes = static_cast<const char*>(data);
    uint32_t written = 0;
    while (written < count) {
        const ssize_t n = sys.write(fd_, bytes + written, count - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        // A regular file that takes nothing has no room left.
        if (n == 0) return Fail(ENOSPC);
        written += uint32_t(n);
    }
    return true;
}

// Leaves the file position alone. If 4096 bytes are wanted at offset 1000 and the first pread
// brings 1500, the next asks for 2596 at 2500.
bool File::ReadAt(uint64_t offset, void* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    if (!Usable()) return false;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = sys.pread(fd_, bytes + done, count - done, off_t(offset + done));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        done += uint32_t(n);
    }
    return true;
}

// A failure partway leaves the earlier bytes written, and the caller is not told how many.
bool File::WriteAt(uint64_t offset, const void* data, uint32_t count) {
    if (!Usable()) return false;
    const auto* bytes = static_cast<const char*>(data);
    uint32_t written = 0;
    while (written < count) {
        const ssize_t n =
            sys.pwrite(fd_, bytes + written, count - written, off_t(offset + written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        if (n == 0) return Fail(ENOSPC);
        written += uint32_t(n);
    }
    return true;
}

bool File::Seek(int64_t offset, SeekBase base, uint64_t* newPosition) {
    if (!Usable()) return false;
    const off_t position = sys.lseek(fd_, offset, Whence(base));
    if (position < 0) return Fail(errno);
    if (newPosition) *newPosition = uint64_t(position);
    return true;
}

bool File::Position(uint64_t& position) { return Seek(0, SeekBase::Current, &position); }

bool File::Size(uint64_t& size) {
    if (!Usable()) return false;
    struct stat st;
    if (sys.fstat(fd_, &st) != 0) return Fail(errno);
    size = uint64_t(st.st_size);
    return true;
}

bool File::Truncate(uint64_t size) {
    if (!Usable()) return false;
    // A larger size would turn negative as an off_t.
    if (size > uint64_t(INT64_MAX)) return Fail(EINVAL);
    return sys.ftruncate(fd_, off_t(size)) == 0 || Fail(errno);
}

bool File::Flush() {
    if (!Usable()) return false;
    return sys.fsync(fd_) == 0 || Fail(errno);
}

bool File::SyncData() {
    if (!Usable()) return false;
    return sys.fdatasync(fd_) == 0 || Fail(errno);
}

bool File::Info(FileInfo& info) {
    if (!Usable()) return false;
    int32_t error = 0;
    return GetDescriptorInfo(fd_, info, error) || Fail(error);
}

// Ranges are half-open: 0 to 10 and 10 to 20 only touch, while 9 to 12 overlaps the first. Lock
// checks the bounds beforehand, so the sums cannot wrap.
bool File::Overlaps(uint64_t offset, uint64_t length) const {
    return std::any_of(locks_.begin(), locks_.end(), [&](const Range& r) {
        return offset < r.offset + r.length && r.offset < offset + length;
    });
}

// Open-file-description locks: owned by this descriptor, not by the process, so that handles
// of one process exclude each other and closing one leaves the others' locks alone.
bool File::SetLock(uint64_t offset, uint64_t length, int16_t type) {
    // The empty braces matter: these locks require l_pid to be 0.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = off_t(offset);
    range.l_len = off_t(length);
    while (sys.fcntl(fd_, F_OFD_SETLK, &range) != 0) {
        if (errno == EINTR) continue;
        // A range held elsewhere is reported as EACCES by some systems: one code for both.
        return Fail(errno == EACCES ? EAGAIN : errno);
    }
    return true;
}

bool File::Lock(uint64_t offset, uint64_t length) {
    if (!Usable()) return false;
    // The range must be one the system can name: not empty, ending within a signed offset.
    if (length == 0 || offset > uint64_t(INT64_MAX) || length > uint64_t(INT64_MAX) - offset)
        return Fail(EINVAL);
    // The system does not set a descriptor against its own locks, so an overlap within this object
    // has to be found in the list.
    if (Overlaps(offset, length)) return Fail(EAGAIN);
    // A write lock needs a descriptor open for writing, so a file opened for input takes a shared
    // lock, which other readers can hold too. The range is recorded only once the system has
    // granted it.
    if (!SetLock(offset, length, writable_ ? F_WRLCK : F_RDLCK)) return false;
    locks_.push_back(Range{offset, length});
    return true;
}

// Takes only a range exactly as it was locked: after locking 100 bytes at 0, unlocking 50 at 0
// fails with EINVAL. The entry stays listed if the system refuses the release.
bool File::Unlock(uint64_t offset, uint64_t length) {
    if (!Usable()) return false;
    const auto held = std::find_if(locks_.begin(), locks_.end(), [&](const Range& r) {
        return r.offset == offset && r.length == length;
    });
    if (held == locks_.end()) return Fail(EINVAL);
    if (!SetLock(offset, length, F_UNLCK)) return false;
    locks_.erase(held);
    return true;
}

}  // namespace os
