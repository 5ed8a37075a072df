#include "app/server/servedfile.h"

#include <cerrno>
#include <cstdint>

#include "base/book/journal.h"
#include "base/book/partname.h"
#include "base/core/strings.h"
#include "platform/os/fileops.h"

namespace {

// Extensions in lower case.
constexpr const char* kSourceExtensions[] = {"kiv", "kob"};
constexpr const char* kFormExtensions[] = {"xul"};
constexpr const char* kListingExtensions[] = {"lst"};
// The language and cache folders, as steps of the file folder.
constexpr const char* kClosedFolders[] = {"kivs", "cache"};

// Whether the file at the path (inside the root) may be transferred.
using Rule = bool (*)(const std::string& root, const std::string& path);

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

// The name's last step.
std::string leafOf(const std::string& name) {
    const size_t step = name.find_last_of("/\\");
    return step == std::string::npos ? name : name.substr(step + 1);
}

// The name's last step is that of a file the program keeps for itself.
bool kept(const std::string& name) { return KeptFileName(leafOf(name)); }

// The name's last step is of a form RF does not write: a file being made ("notes.txt.<id>.new",
// as the book store and the uploads name theirs), or a name whose backup ("<name>.bak") would
// take the name of a file the program sets aside, a kept file's with a number added
// ("demo.tov-journal.1.bak", a journal set aside).
bool madeOrSetAside(const std::string& name) {
    const std::string leaf = leafOf(name);
    std::string target;
    if (aJournal::FreshTarget(leaf, target)) return true;
    const size_t dot = leaf.rfind('.');
    if (dot == std::string::npos || dot + 1 == leaf.size() ||
        leaf.find_first_not_of("0123456789", dot + 1) != std::string::npos)
        return false;
    return KeptFileName(leaf.substr(0, dot));
}

// A name as a peer may give it: no control byte, and no "." at its end.
bool plainText(const std::string& name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return name.empty() || name.back() != '.';
}

std::string within(const std::string& root, const std::string& step) {
    return (root == "/" ? "" : root) + "/" + step;
}

bool inside(const std::string& root, const std::string& real) {
    return root == "/" || real == root || real.starts_with(root + "/");
}

bool readable(const std::string&, const std::string& path) {
    return !kept(path) && !listed(extensionOf(path), kSourceExtensions);
}

bool writable(const std::string& root, const std::string& path) {
    for (const char* folder : kClosedFolders) {
        if (inside(within(root, folder), path)) return false;
    }
    return !kept(path) && !madeOrSetAside(path) && !HoldsCode(path) &&
           !listed(extensionOf(path), kListingExtensions);
}

// The name as steps joined by "/", without empty and "." steps; false for an empty name, an
// absolute one, a drive prefix, a ".." step, a control byte or a "." at its end.
bool relativeName(const std::string& name, std::string& relative) {
    if (!plainText(name)) return false;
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
    return !relative.empty();
}

bool rootOf(const std::string& folder, std::string& root) {
    int32_t error = 0;
    os::FileInfo info;
    return os::RealPath(folder.empty() ? "." : folder.c_str(), root, error) &&
           os::GetFileInfo(root.c_str(), info, error) && info.directory;
}

// The name inside the root, before its links are followed; false when refused.
bool nameInside(const std::string& folder, const std::string& name, Rule rule, std::string& root,
                std::string& relative) {
    return relativeName(name, relative) && rootOf(folder, root) &&
           rule(root, within(root, relative));
}

// The file a name inside the root leads to: an existing regular file, within the root, that
// the rule lets through.
bool servedFile(const std::string& root, const std::string& name, Rule rule, std::string& real,
                os::FileInfo& info) {
    int32_t error = 0;
    return os::RealPath(name.c_str(), real, error) && inside(root, real) && rule(root, real) &&
           os::GetFileInfo(real.c_str(), info, error) && info.regular;
}

}  // namespace

bool ServedPartName(const std::string& bookFile, const std::string& name) {
    if (name.empty()) return true;
    const size_t step = bookFile.rfind('/');
    const std::string folder = step == std::string::npos ? "" : bookFile.substr(0, step + 1);
    if (!plainText(name) || kept(name) ||
        PartFileRefusal(folder, name, bookFile, PartUse::rename)) {
        return false;
    }
    const std::string path = folder + name;
    int32_t error = 0;
    os::FileInfo entry;
    if (!os::GetEntryInfo(path.c_str(), entry, error)) return error == ENOENT;
    return entry.regular && !entry.link;
}

bool HoldsCode(const std::string& name) {
    const std::string extension = extensionOf(name);
    return listed(extension, kSourceExtensions) || listed(extension, kFormExtensions);
}

bool ServedInput(const std::string& folder, const std::string& name, std::string& path,
                 os::FileInfo& checked) {
    std::string relative;
    std::string root;
    return nameInside(folder, name, readable, root, relative) &&
           servedFile(root, within(root, relative), readable, path, checked);
}

bool ServedOutput(const std::string& folder, const std::string& name, std::string& path) {
    std::string relative;
    std::string root;
    if (!nameInside(folder, name, writable, root, relative)) return false;
    const size_t slash = relative.rfind('/');
    const std::string leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
    std::string parent = root;
    int32_t error = 0;
    if (slash != std::string::npos) {
        os::FileInfo info;
        if (!os::RealPath(within(root, relative.substr(0, slash)).c_str(), parent, error) ||
            !inside(root, parent) || !os::GetFileInfo(parent.c_str(), info, error) ||
            !info.directory) {
            return false;
        }
    }
    // The folder checked once its links are followed.
    const std::string candidate = within(parent, leaf);
    if (!writable(root, candidate)) return false;
    os::FileInfo entry;
    if (!os::GetEntryInfo(candidate.c_str(), entry, error)) {
        if (error != ENOENT) return false;
        path = candidate;
        return true;
    }
    if (entry.link) return servedFile(root, candidate, writable, path, entry);
    if (!entry.regular) return false;
    path = candidate;
    return true;
}
