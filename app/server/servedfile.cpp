#include "app/server/servedfile.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "base/core/strings.h"
#include "platform/os/fileops.h"

namespace {

// Extensions in lower case.
constexpr const char* kGuardExtensions[] = {"kpf", "tov"};
constexpr const char* kProgramExtensions[] = {"kiv", "kob"};

// The text after the last "." of the name's last step, in lower case.
std::string extensionOf(const std::string& name) {
    const size_t step = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (step != std::string::npos && dot < step)) return "";
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = AsciiLower(c);
    return extension;
}

template <size_t N>
bool listed(const std::string& extension, const char* const (&list)[N]) {
    for (const char* entry : list) {
        if (extension == entry) return true;
    }
    return false;
}

bool transferable(const std::string& name) {
    const std::string extension = extensionOf(name);
    return !listed(extension, kGuardExtensions) && !listed(extension, kProgramExtensions);
}

// The name as steps joined by "/", without empty and "." steps; false for an empty name, an
// absolute one, a drive prefix or a ".." step.
bool relativeName(const std::string& name, std::string& relative) {
    std::string text = name;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (text.empty() || text[0] == '/') return false;
    const char first = AsciiUpper(text[0]);
    if (text.size() >= 2 && text[1] == ':' && first >= 'A' && first <= 'Z') return false;
    relative.clear();
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        const std::string step = text.substr(at, end - at);
        if (step == "..") return false;
        if (!step.empty() && step != ".") relative += (relative.empty() ? "" : "/") + step;
        at = end + 1;
    }
    return !relative.empty() && transferable(relative);
}

bool inside(const std::string& root, const std::string& real) {
    return root == "/" || real == root || real.starts_with(root + "/");
}

bool rootOf(const std::string& folder, std::string& root) {
    int32_t error = 0;
    os::FileInfo info;
    return os::RealPath(folder.empty() ? "." : folder.c_str(), root, error) &&
           os::GetFileInfo(root.c_str(), info, error) && info.directory;
}

// The file a name inside the root leads to: an existing regular file, within the root, that
// may be transferred.
bool servedFile(const std::string& root, const std::string& name, std::string& real) {
    int32_t error = 0;
    os::FileInfo info;
    return os::RealPath(name.c_str(), real, error) && inside(root, real) && transferable(real) &&
           os::GetFileInfo(real.c_str(), info, error) && info.regular;
}

}  // namespace

bool ServedPartName(const std::string& name) {
    return !listed(extensionOf(name), kGuardExtensions);
}

bool ServedInput(const std::string& folder, const std::string& name, std::string& path) {
    std::string relative;
    std::string root;
    return relativeName(name, relative) && rootOf(folder, root) &&
           servedFile(root, root + "/" + relative, path);
}

bool ServedOutput(const std::string& folder, const std::string& name, std::string& path) {
    std::string relative;
    std::string root;
    if (!relativeName(name, relative) || !rootOf(folder, root)) return false;
    const size_t slash = relative.rfind('/');
    const std::string leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
    std::string parent = root;
    int32_t error = 0;
    if (slash != std::string::npos) {
        os::FileInfo info;
        if (!os::RealPath((root + "/" + relative.substr(0, slash)).c_str(), parent, error) ||
            !inside(root, parent) || !os::GetFileInfo(parent.c_str(), info, error) ||
            !info.directory) {
            return false;
        }
    }
    const std::string candidate = parent + "/" + leaf;
    os::FileInfo entry;
    if (!os::GetEntryInfo(candidate.c_str(), entry, error)) {
        if (error != ENOENT) return false;
        path = candidate;
        return true;
    }
    if (entry.link) return servedFile(root, candidate, path);
    if (!entry.regular) return false;
    path = candidate;
    return true;
}
