// Test support for the ODBC tests: where the SQLite ODBC driver lies, and the sqlite3 program's
// separated output cut into its parts.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace tltest {

// The driver's library, or empty when the machine has none.
inline std::string SqliteDriverLibrary() {
    for (const char* dir :
         {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        const std::filesystem::path p = std::filesystem::path(dir) / "libsqlite3odbc.so";
        if (std::filesystem::exists(p)) return p.string();
    }
    return "";
}

// The parts between separators; a separator at the very end adds no empty part.
inline std::vector<std::string> SplitAt(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(sep, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    if (from < text.size()) parts.push_back(text.substr(from));
    return parts;
}

}  // namespace tltest
