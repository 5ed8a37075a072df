/*
 * Pairs volume labels with mount points by device number. The label entries are read first into a
 * list of block devices; then each mount table line is split, its path unescaped and passed to
 * stat, and the result compared with that list. Whatever cannot be opened or examined is left out
 * without an error.
 */
#include "platform/os/volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "platform/os/syscalls.h"

namespace os {

namespace {

constexpr const char* kLabels = "/dev/disk/by-label";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// udev writes unsafe bytes of a label as \xHH.
std::string unescapeLabel(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // The length test comes first, so the three lookahead reads stay in range. "\x20" becomes
        // 2 * 16 + 0 = 32, a blank; an incomplete escape is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            out += char(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The mount table writes blanks and backslashes of a path as octal \ooo.
std::string unescapeMount(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                // "\040" gives 4 * 8 = 32, a blank. The three digits are skipped here and the
                // backslash by the loop's own step.
                out += char(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string wholeFile(const char* path) {
    std::string text;
    const int fd = sys.open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n;
    // An interrupted read is tried again; another error ends the loop and keeps the text read so
    // far.
    while ((n = sys.read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) text.append(buffer, size_t(n));
    }
    sys.close(fd);
    return text;
}

// The labelled block devices by their device numbers.
std::vector<std::pair<dev_t, std::string>> labelledDevices() {
    std::vector<std::pair<dev_t, std::string>> devices;
    DIR* dir = sys.opendir(kLabels);
    if (!dir) return devices;
    while (const dirent* entry = sys.readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        const std::string path = std::string(kLabels) + "/" + name;
        // stat follows a symbolic link, so st_rdev is the number of the device it leads to.
        if (sys.stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            devices.emplace_back(st.st_rdev, unescapeLabel(name));
    }
    sys.closedir(dir);
    return devices;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
    std::vector<Volume> volumes;
    const auto devices = labelledDevices();
    if (devices.empty()) return volumes;
    std::istringstream mounts(wholeFile("/proc/self/mounts"));
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint)) continue;
        // Unescaped only after the split, since a blank in the path would otherwise end the field
        // early.
        const std::string root = unescapeMount(mountPoint);
        struct stat st;
        if (sys.stat(root.c_str(), &st) != 0) continue;
        for (const auto& [number, label] : devices) {
            // st_dev is the device holding the mounted directory, hence the match with a block
            // device's st_rdev. The loop goes on after a match, so a device with two labels yields
            // two volumes.
            if (number == st.st_dev) volumes.push_back(Volume{label, root});
        }
    }
    return volumes;
}

}  // namespace os
