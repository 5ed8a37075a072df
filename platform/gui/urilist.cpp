/*
 * Turns a text/uri-list into local file paths. LocalPathsOf cuts the list into lines and hands
 * each to LocalPathOf, which checks scheme and host, drops any query or fragment and lets
 * PercentDecode write the path. A line that fails a step is left out without ending the walk.
 */
#include "platform/gui/urilist.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace gui {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False for a broken escape or a zero byte, written as it is or escaped: a path cannot hold one.
bool PercentDecode(std::string_view text, std::string& out) {
    // The caller reuses one string for all lines; after a failure it may hold half a path.
    out.clear();
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\0') return false;
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        if (at + 2 >= text.size()) return false;
        const int high = HexValue(text[at + 1]);
        const int low = HexValue(text[at + 2]);
        if (high < 0 || low < 0) return false;
        const char byte = char(high * 16 + low);
        if (byte == '\0') return false;
        out += byte;
        // Together with the loop's own step this passes both digits, so a decoded byte is not read
        // again: %2541 gives %41.
        at += 2;
    }
    return true;
}

bool IsThisHost(std::string_view host) {
    if (host.empty() || host == "localhost") return true;
    // The spare zero byte keeps the name terminated even if it is cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return false;
    return host == name;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The local path of one file URI: file:///path, file://host/path or file:/path.
bool LocalPathOf(std::string_view uri, std::string& path) {
    if (!StartsWithNoCase(uri, "file:")) return false;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos || !IsThisHost(rest.substr(0, slash))) return false;
        rest.remove_prefix(slash);
    }
    // A query or fragment is no part of a file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding comes after the cut, so an escaped %23 survives as # in the name.
    return !rest.empty() && rest[0] == '/' && PercentDecode(rest, path);
}

}  // namespace

std::vector<std::string> LocalPathsOf(std::string_view uriList) {
    std::vector<std::string> paths;
    std::string path;
    for (size_t at = 0; at < uriList.size();) {
        size_t end = uriList.find('\n', at);
        // A last line without a newline runs to the end of the list.
        if (end == std::string_view::npos) end = uriList.size();
        std::string_view line = uriList.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (LocalPathOf(line, path)) paths.push_back(path);
    }
    return paths;
}

}  // namespace gui
