#include "platform/os/volume.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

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
                out += char(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The labelled block devices by their device numbers.
std::vector<std::pair<dev_t, std::string>> labelledDevices() {
    std::vector<std::pair<dev_t, std::string>> devices;
    DIR* dir = opendir(kLabels);
    if (!dir) return devices;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        const std::string path = std::string(kLabels) + "/" + name;
        if (stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            devices.emplace_back(st.st_rdev, unescapeLabel(name));
    }
    closedir(dir);
    return devices;
}

}  // namespace

std::vector<Volume> MountedVolumes() {
    std::vector<Volume> volumes;
    const auto devices = labelledDevices();
    if (devices.empty()) return volumes;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint)) continue;
        const std::string root = unescapeMount(mountPoint);
        struct stat st;
        if (stat(root.c_str(), &st) != 0) continue;
        for (const auto& [number, label] : devices) {
            if (number == st.st_dev) volumes.push_back(Volume{label, root});
        }
    }
    return volumes;
}

}  // namespace os
