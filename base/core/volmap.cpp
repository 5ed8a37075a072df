/*
 * Both directions of the translation live in one CMap, told apart by key prefix. The constructor
 * binds the singleton and fills the map, which is only searched after that. The buffer overloads
 * look up a key, build the result in a separate string and let store copy it back, so a refusal at
 * any step leaves the caller's path as it was. The const char* overloads run the same work on a
 * local copy.
 */
#include "base/core/volmap.h"

#include <cstring>

#include "base/core/strings.h"

namespace {

bool isSlash(char c) { return c == '/' || c == '\\'; }

bool store(char* path, uint16_t size, const std::string& text) {
    // Equality is refused as well, since the terminator needs a byte: a size of 10 takes at most 9
    // characters.
    if (text.size() >= size || text.size() >= sizeLine) return false;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

TPtr<CVolMap>& TheVolMap() {
    static TPtr<CVolMap> map;
    return map;
}

CVolMap::CVolMap() : CVolMap(os::MountedVolumes()) {}

CVolMap::CVolMap(const std::vector<os::Volume>& volumes) : map_(new CMap(32)) {
    SetTypeCode(kType);
    TL_ASSERT_AS(!TheVolMap(), "!TheVolMap");
    TheVolMap() = this;
    fill(volumes);
}

void CVolMap::fill(const std::vector<os::Volume>& volumes) {
    std::string known;
    for (const os::Volume& volume : volumes) {
        // An empty value would look like a missing key to lookUp, so such volumes are left out.
        if (volume.label.empty() || volume.root.empty()) continue;
        if (!lookUp("V|" + volume.label, known)) {
            map_->MapInsert(("V|" + volume.label).c_str(), volume.root.c_str(), atTail);
        }
        if (!lookUp("D|" + volume.root, known)) {
            map_->MapInsert(("D|" + volume.root).c_str(), volume.label.c_str(), atTail);
        }
    }
}

bool CVolMap::lookUp(const std::string& key, std::string& value) {
    // Overwrites value on a miss too, so callers can't keep an earlier result in it.
    value = map_->GetFirstMap(key.c_str(), true);
    return !value.empty();
}

bool CVolMap::Vol2Drive(char* path, uint16_t size) {
    if (StrEmpty(path) || std::strlen(path) >= sizeLine) return false;
    const char* colon = std::strchr(path, ':');
    // "C:" has its colon at index 1 and is refused; the shortest label accepted has two
    // characters.
    if (!colon || colon - path < 2) return false;
    std::string root;
    if (!lookUp("V|" + std::string(path, size_t(colon - path)), root)) return false;
    std::string rest = colon + 1;
    // A root of "/" becomes empty here, and the next step guarantees one separator: with "sys"
    // mounted at "/", "sys:etc" gives "/etc".
    if (root.back() == '/') root.pop_back();
    if (rest.empty() || !isSlash(rest[0])) rest.insert(0, "/");
    return store(path, size, root + rest);
}

std::string CVolMap::Vol2Drive(const char* path) {
    if (StrEmpty(path) || std::strlen(path) >= sizeLine) return path ? path : "";
    char buffer[sizeLine];
    std::strcpy(buffer, path);
    // The result can be ignored because a refusal leaves the copy intact.
    Vol2Drive(buffer, sizeLine);
    return buffer;
}

bool CVolMap::Drive2Vol(char* path, uint16_t size) {
    if (StrEmpty(path) || std::strlen(path) >= sizeLine) return false;
    const std::string text = path;
    std::string label;
    // The whole path, then the text before each separator, the longest first.
    for (size_t end = text.size(); end > 0 && end != std::string::npos;
         end = text.find_last_of("/\\", end - 1)) {
        // With "data" mounted at "/mnt/data", "/mnt/data/x" is tried whole, then as "/mnt/data",
        // and gives "data:/x". Cutting only at separators keeps "/mnt/database" from matching.
        if (lookUp("D|" + text.substr(0, end), label)) {
            const std::string rest = end < text.size() ? text.substr(end) : "/";
            return store(path, size, label + ":" + rest);
        }
    }
    // The loop stops before an empty prefix, so a volume mounted at "/" is tried here, last.
    if (isSlash(text[0]) && lookUp("D|/", label)) return store(path, size, label + ":" + text);
    return false;
}

std::string CVolMap::Drive2Vol(const char* path) {
    if (StrEmpty(path) || std::strlen(path) >= sizeLine) return "";
    char buffer[sizeLine];
    std::strcpy(buffer, path);
    return Drive2Vol(buffer, sizeLine) ? buffer : "";
}
