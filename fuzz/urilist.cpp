// Lists of dropped files (text/uri-list): any list gives local, absolute paths without a zero
// byte, or none.
#include "fuzz/fuzzing.h"
#include "platform/gui/urilist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const std::string& path : gui::LocalPathsOf(tlfuzz::TextOf(data, size))) {
        tlfuzz::Require(!path.empty() && path[0] == '/', "a dropped path is absolute", path);
        tlfuzz::Require(path.find('\0') == std::string::npos, "a dropped path holds no zero byte",
                        path);
    }
    return 0;
}
