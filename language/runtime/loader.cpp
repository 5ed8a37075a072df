// Where the runtime finds module files and the library symbol file.
#include <cstring>

#include "base/core/fileset.h"
#include "base/core/paths.h"
#include "base/core/prefs.h"
#include "base/core/strings.h"
#include "language/runtime/zintrel.h"
#include "window/system/events/system.h"

namespace {

// The preference read under the preferences' own lock.
std::string pathPreference() {
    CPreferences* prefs = CPreferences::GetInstance();
    if (!prefs) return "";
    prefs->Enter();
    std::string path = prefs->GetStringPref("paths", "text-kivs/text()");
    prefs->Leave();
    return path;
}

// The entry of the directory (written with its final "/") whose name equals the name ignoring case;
// of several, the first in byte order, so that the choice does not hang on the order the folder
// lists them in.
std::string entryIgnoringCase(const std::string& directory, const char* name) {
    TPtr<CSearchFile> search = new CSearchFile;
    std::string best;
    if (!search->FindFirstName((directory + "*").c_str(), ftFile)) return best;
    TPtr<CRecord> record = new CRecord;
    do {
        search->GetSearchData(record);
        const std::string entry = record->GetField(1);
        if (EqualNoCase(entry.c_str(), name) && (best.empty() || entry < best)) best = entry;
    } while (search->FindNextName());
    return best;
}

}  // namespace

std::string CZintrel::searchPath(const char* directory) {
    CSystem* system = CSystem::GetInstance();
    const std::string book = system ? system->BookPath() : "";
    // Without a book folder its "kivs" entry would name a folder at the root.
    const std::string parts[] = {directory ? directory : "", book.empty() ? "" : book + "/kivs",
                                 book, pathPreference(), system ? system->KivsPath() : ""};
    std::string path;
    for (const std::string& part : parts) {
        if (&part != parts) path += ";";
        path += part;
        if (path.size() >= sizeString) return "";
    }
    return path;
}

std::string CZintrel::FindInPath(const char* name, const char* folders) {
    if (StrEmpty(name)) return "";
    const bool bare = !std::strchr(name, '/') && !std::strchr(name, '\\');
    const std::string list = folders ? folders : "";
    for (size_t begin = 0; begin <= list.size();) {
        size_t end = list.find(';', begin);
        if (end == std::string::npos) end = list.size();
        const std::string folder = list.substr(begin, end - begin);
        begin = end + 1;
        const PathLookup exact = LookUpInPathList(name, folder.c_str(), true);
        if (exact.found) return exact.path;
        const size_t slash = exact.path.rfind('/');
        if (!bare || slash == std::string::npos) continue;
        const std::string directory = exact.path.substr(0, slash + 1);
        const std::string entry = entryIgnoringCase(directory, name);
        if (!entry.empty()) return directory + entry;
    }
    return "";
}
