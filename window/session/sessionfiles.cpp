/*
 * Turns a name given by a local book into a full path: SessionBookFile gets the folder from
 * SessionBookFolder, joins a relative name to it and keeps the result only if SessionInside finds
 * it under that folder.
 */
#include "window/session/sessionfiles.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "base/core/typecodes.h"

std::string SessionBookFolder(TPtr<CBook> book) {
    if (!book || !book->Isa(iLocalBook)) return "";
    std::string folder = book->Path();
    if (folder.empty()) {
        std::error_code error;
        folder = std::filesystem::current_path(error).string();
        if (error) return "";
        folder += "/";
    }
    return folder;
}

bool SessionInside(const std::string& folder, const std::string& path) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    const auto [end, at] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    // Whole components are compared, so /a/bc is not inside /a/b; an empty last component comes
    // from a trailing slash in the folder and is passed over.
    return end == base.end() || (std::next(end) == base.end() && end->empty());
}

std::string SessionBookFile(TPtr<CBook> book, const std::string& name) {
    const std::string folder = SessionBookFolder(book);
    if (folder.empty() || name.empty()) return "";
    if (name[0] == '/') return name;
    const std::string path = folder + name;
    return SessionInside(folder, path) ? path : "";
}
