#include "platform/os/plainfile.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// A plain file with one name; false with the refusal in error.
bool plainAlone(const FileInfo& info, int32_t& error) {
    if (info.link) error = ELOOP;
    else if (info.directory) error = EISDIR;
    else if (!info.regular) error = EINVAL;
    else if (info.links != 1) error = EMLINK;
    else return true;
    return false;
}

bool sameFile(const FileInfo& one, const FileInfo& other) {
    return one.device == other.device && one.inode == other.inode;
}

}  // namespace

PlainFile::~PlainFile() { Close(); }

bool PlainFile::Open(const char* path, Use use, int32_t& error, const FileInfo* checked) {
    Close();
    FileInfo entry;
    const bool present = GetEntryInfo(path, entry, error);
    if (!present && (error != ENOENT || use == Use::read)) return false;
    if (present && !plainAlone(entry, error)) return false;
    if (present && checked && !sameFile(entry, *checked)) {
        error = ESTALE;
        return false;
    }
    // Never through a link; and a pipe or device swapped in is refused below, not waited on.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (use == Use::read ? O_RDONLY : O_WRONLY);
    if (!present) flags |= O_CREAT | O_EXCL;
    const int fd = sys.open(path, flags, 0666);
    if (fd < 0) {
        error = errno;
        return false;
    }
    FileInfo opened;
    if (!GetDescriptorInfo(fd, opened, error) || !plainAlone(opened, error) ||
        (present && !sameFile(opened, entry))) {
        if (error == 0) error = ESTALE;
        sys.close(fd);
        return false;
    }
    fd_ = fd;
    error = 0;
    return true;
}

bool PlainFile::Refusal(int32_t error) {
    return error == ELOOP || error == EISDIR || error == EINVAL || error == EMLINK ||
           error == ESTALE || error == EEXIST;
}

std::string PlainFile::Name() const {
    return fd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd_);
}

void PlainFile::Close() {
    if (fd_ >= 0) sys.close(fd_);
    fd_ = -1;
}

}  // namespace os
