// Lists of dropped files as other programs hand them over: text/uri-list, one URI a line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// The local paths of the list's file URIs, percent-decoded, in the list's order. Comment lines
// (#) and blank lines are skipped; so is a URI of another scheme, of another host, with a broken
// escape, or whose path is not absolute or holds a zero byte.
std::vector<std::string> LocalPathsOf(std::string_view uriList);

}  // namespace gui
