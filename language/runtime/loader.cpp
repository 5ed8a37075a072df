// Where the runtime finds module files and the library symbol file.
#include <strings.h>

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

// The entry of the folder whose name equals the name ignoring case; of several, the first in byte
// order, so that the choice does not hang on the order the folder lists them in.
std::string entryIgnoringCase(const std::string& folder, const char* name) {
    TPtr<CSearchFile> search = new CSearchFile;
    std::string best;
    if (!search->FindFirstName((folder + "/*").c_str(), ftFile)) return best;
    TPtr<CRecord> record = new CRecord;
    do {
        search->GetSearchData(record);
        const std::string entry = record->GetField(1);
        if (strcasecmp(entry.c_str(), name) == 0 && (best.empty() || entry < best)) best = entry;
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
    char found[sizeString];
    if (CFileOps::FindFileInPath(name, folders, found, sizeString)) return found;
    if (std::strchr(name, '/') || std::strchr(name, '\\')) return "";
    for (const std::string& folder : SplitPathList(folders)) {
        const std::string entry = entryIgnoringCase(folder, name);
        if (!entry.empty()) return folder + "/" + entry;
    }
    return "";
}
