#include "platform/os/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace os {

namespace {

// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kEpochDelta = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;

bool Done(bool ok, int32_t& error) {
    error = ok ? 0 : errno;
    return ok;
}

uint64_t ToFileTime(const statx_timestamp& t) {
    if (t.tv_sec < -kEpochDelta) return 0;
    return uint64_t(t.tv_sec + kEpochDelta) * kTicksPerSecond + t.tv_nsec / 100;
}

time_t ToUnixSeconds(uint64_t fileTime) {
    return time_t(int64_t(fileTime / kTicksPerSecond) - kEpochDelta);
}

bool StatInto(int dirFd, const char* path, int flags, FileInfo& info, int32_t& error) {
    struct statx st{};
    if (!Done(statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) == 0, error))
        return false;
    info.size = st.stx_size;
    info.creationTime = ToFileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
    info.writeTime = ToFileTime(st.stx_mtime);
    info.directory = S_ISDIR(st.stx_mode);
    return true;
}

// For file systems without renameat2: a hard link fails on an existing target, so nothing is
// replaced; the old name goes only once the new one stands.
bool RenameByLink(const char* from, const char* to, int32_t& error) {
    if (!Done(link(from, to) == 0, error)) return false;
    if (unlink(from) == 0) return true;
    error = errno;
    unlink(to);
    return false;
}

}  // namespace

bool Exists(const char* path, int32_t& error) {
    struct stat st;
    return Done(stat(path, &st) == 0, error);
}

bool RemoveFile(const char* path, int32_t& error) { return Done(unlink(path) == 0, error); }

bool MakeDir(const char* path, int32_t& error) { return Done(mkdir(path, 0777) == 0, error); }

bool RemoveDir(const char* path, int32_t& error) { return Done(rmdir(path) == 0, error); }

bool ChangeDir(const char* path, int32_t& error) { return Done(chdir(path) == 0, error); }

bool CurrentDir(std::string& path, int32_t& error) {
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return Done(false, error);
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    path = std::move(buffer);
    error = 0;
    return true;
}

bool Rename(const char* from, const char* to, int32_t& error) {
    if (Done(renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0, error)) return true;
    if (error != EINVAL && error != ENOSYS) return false;
    return RenameByLink(from, to, error);
}

bool GetFileInfo(const char* path, FileInfo& info, int32_t& error) {
    return StatInto(AT_FDCWD, path, 0, info, error);
}

bool GetDescriptorInfo(int32_t descriptor, FileInfo& info, int32_t& error) {
    return StatInto(descriptor, "", AT_EMPTY_PATH, info, error);
}

uint64_t LocalFileTime(uint64_t fileTime) {
    const time_t seconds = ToUnixSeconds(fileTime);
    struct tm local;
    if (!localtime_r(&seconds, &local)) return fileTime;
    const int64_t shift = int64_t(local.tm_gmtoff) * kTicksPerSecond;
    if (shift < 0 && uint64_t(-shift) > fileTime) return 0;
    return fileTime + uint64_t(shift);
}

CivilTime LocalCivilTime(uint64_t fileTime) {
    const time_t seconds = ToUnixSeconds(fileTime);
    struct tm local{};
    localtime_r(&seconds, &local);
    return CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace os
