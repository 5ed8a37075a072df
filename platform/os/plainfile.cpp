#include "platform/os/plainfile.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/os/syscalls.h"

namespace os {

namespace {

// A plain file, of one name or more; false with the refusal in error.
bool plain(const FileInfo& info, int32_t& error) {
    error = info.link ? ELOOP : info.directory ? EISDIR : !info.regular ? EINVAL : 0;
    return error == 0;
}

// A plain file with one name; false with the refusal in error.
bool plainAlone(const FileInfo& info, int32_t& error) {
    if (!plain(info, error)) return false;
    if (info.links == 1) return true;
    error = EMLINK;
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
    return hold(sys.open(path, flags, 0666), present ? &entry : nullptr, true, error);
}

// The file is judged where its links lead, and the file opened must be the one judged there: a
// name swapped meanwhile is refused, never read.
bool PlainFile::OpenWithin(const char* path, const char* folder, int32_t& error) {
    Close();
    std::string root;
    std::string real;
    if (!RealPath(folder, root, error) || !RealPath(path, real, error)) return false;
    if (root != "/" && !real.starts_with(root + "/")) {
        error = EXDEV;
        return false;
    }
    FileInfo entry;
    if (!GetEntryInfo(real.c_str(), entry, error) || !plain(entry, error)) return false;
    return hold(sys.open(real.c_str(), O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_RDONLY, 0), &entry,
                false, error);
}

bool PlainFile::hold(int fd, const FileInfo* entry, bool alone, int32_t& error) {
    if (fd < 0) {
        error = errno;
        return false;
    }
    FileInfo opened;
    if (!GetDescriptorInfo(fd, opened, error) ||
        !(alone ? plainAlone(opened, error) : plain(opened, error)) ||
        (entry && !sameFile(opened, *entry))) {
        if (error == 0) error = ESTALE;
        sys.close(fd);
        return false;
    }
    fd_ = fd;
    error = 0;
    return true;
}

bool PlainFile::TakeMode(const char* path, int32_t& error) {
    FileInfo replaced;
    if (!GetFileInfo(path, replaced, error)) return error == ENOENT;
    error = 0;
    if (sys.fchmod(fd_, mode_t(replaced.mode)) == 0) return true;
    error = errno;
    return false;
}

bool PlainFile::Refusal(int32_t error) { return Refused(error) != nullptr; }

const char* PlainFile::Refused(int32_t error) {
    switch (error) {
        case ELOOP: return "a symbolic link";
        case EISDIR: return "a folder";
        case EINVAL: return "no plain file";
        case EMLINK: return "a file with other names";
        case ESTALE: return "not the file it was found to be";
        case EEXIST: return "a name that appeared while its file was made";
        case EXDEV: return "a symbolic link that leads out of its folder";
        default: return nullptr;
    }
}

std::string PlainFile::Name() const {
    return fd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd_);
}

void PlainFile::Close() {
    if (fd_ >= 0) sys.close(fd_);
    fd_ = -1;
}

}  // namespace os
