/*
 * Decides whether a book's scripts may run by looking up a remote book's host in a preference
 * text, scanned entry by entry; without preferences the answer for a remote book is no.
 */
#include "window/topics/trust.h"

#include "base/book/remotebook.h"
#include "base/config/prefs.h"
#include "base/core/strings.h"

bool TrustedHost(const std::string& host) {
    CPreferences* prefs = CPreferences::GetInstance();
    if (host.empty() || !prefs) return false;
    const std::string list = prefs->GetStringPref(kTrustedHostsPath, kTrustedHostsID);
    size_t at = 0;
    while (at < list.size()) {
        // Separators may follow one another: "a; b" yields "a", an empty entry between the
        // semicolon and the blank, which is skipped, and "b".
        const size_t end = list.find_first_of(";, \t\r\n", at);
        const std::string entry = list.substr(at, end == std::string::npos ? end : end - at);
        if (!entry.empty() && EqualNoCase(entry, host)) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

bool TrustedBook(CBook* book) {
    if (!book || !book->Isa(iRemoteBook)) return true;
    return TrustedHost(static_cast<CRemoteBook*>(book)->HostIP());
}
