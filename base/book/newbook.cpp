// CBook::NewBook: the book object of the right kind for an address.
#include <cstring>

#include "base/book/book.h"
#include "base/book/localbook.h"
#include "base/book/remotebook.h"
#include "base/config/prefs.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

namespace {

constexpr const char* kScheme = "kiv://";

// The file the preferences give for the book's name under path, else the name with ".tov".
TPtr<CBook> localBook(const std::string& name, const char* path, const char* rest,
                      const char* address) {
    char file[sizeString] = {};
    if (CPreferences* preferences = CPreferences::GetInstance()) {
        const std::string prefID = CPreferences::NamedPrefID("book", name.c_str(), rest);
        preferences->Enter();
        preferences->GetPreference(path, prefID.c_str(), file, sizeof file);
        preferences->Leave();
    }
    if (file[0] == '\0') {
        std::memcpy(file, name.c_str(), name.size() + 1);
        if (!CatName(nullptr, file, "tov", sizeof file)) {
            SysLog::Log('D', "Badly formed URI <%s>", address);
            return TPtr<CBook>();
        }
    }
    return new CLocalBook(file);
}

}  // namespace

TPtr<CBook> CBook::NewBook(TPtr<CComm> comm, const char* userName, const char* address) {
    const std::string given = address ? address : "";
    // Addresses come from users and scripts: one too long for the system's texts is refused.
    if (given.size() >= kMaxAddress) {
        SysLog::Log('D', "Book address of %zu characters refused (at most %zu): <%.80s...>",
                    given.size(), kMaxAddress - 1, given.c_str());
        return TPtr<CBook>();
    }
    // The working copy chooses the kind; a name with and without ".tov" gives the same copy.
    char copy[kMaxAddress];
    std::memcpy(copy, given.c_str(), given.size() + 1);
    Trim(copy, weBoth);
    CutExtension(copy);
    const int16_t scheme = StrPos(kScheme, copy);
    if (scheme > 0 || StrEmpty(copy)) {
        SysLog::Log('D', "Badly formed URI <%s>", given.c_str());
        return TPtr<CBook>();
    }
    if (scheme < 0) return localBook(copy, "books/", "filename/text()", given.c_str());
    std::string rest = Trimmed(copy + std::strlen(kScheme));
    if (rest.starts_with('/')) {
        rest = Trimmed(rest.substr(1));
        if (rest.empty()) {
            SysLog::Log('D', "Badly formed URI <%s>", given.c_str());
            return TPtr<CBook>();
        }
        return localBook(rest, "books", "filename", given.c_str());
    }
    if (!comm) {
        SysLog::Log('D', "Can't open a remote Tamsel for\n<%s>\nTolvane is not online",
                    given.c_str());
        return TPtr<CBook>();
    }
    return new CRemoteBook(comm, userName, given.c_str());
}
