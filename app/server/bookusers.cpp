#include "app/server/bookusers.h"

#include <vector>

#include "base/config/prefs.h"
#include "base/core/strings.h"
#include "base/dom/nodelist.h"
#include "base/dom/xpath.h"

namespace {

// The settings among a book's entries.
constexpr const char* kAnyone = "anyone";
constexpr const char* kRemoteSearch = "remotesearch";

// The preferences step that selects the child element of exactly that name.
std::string entryOf(const std::string& name) { return "*[name()=" + XPathLiteral(name) + "]"; }

bool isSetting(const std::string& user) { return user == kAnyone || user == kRemoteSearch; }

std::string bookFile(CPreferences& preferences, const std::string& book) {
    return Trimmed(preferences.GetStringPref("books", entryOf(book).c_str()));
}

std::string ownKeys(CPreferences& preferences, const std::string& book, const std::string& user) {
    if (isSetting(user)) return std::string();
    return preferences.GetStringPref(entryOf(book).c_str(), entryOf(user).c_str());
}

// The names of the elements under "/preferences/books", copied while the preferences are held.
std::vector<std::string> servedNames(CPreferences& preferences) {
    std::vector<std::string> names;
    TPtr<CXPath> xpath = new CXPath;
    preferences.Enter();
    TPtr<CNodeList> nodes = xpath->SelectNodes(&preferences, "/preferences/books/*");
    for (uint32_t i = 0; nodes && i < nodes->Length(); ++i) {
        if (TPtr<CNode> node = nodes->Item(i)) names.push_back(node->NodeName());
    }
    preferences.Leave();
    return names;
}

}  // namespace

// Each read takes the preferences' shared lock: sessions opening books at once do not wait for
// each other.
aBookEntry aBookEntry::Of(const std::string& book, const std::string& user) {
    aBookEntry entry;
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) return entry;
    entry.file = bookFile(*preferences, book);
    entry.keys = ownKeys(*preferences, book, user);
    if (entry.keys.empty() && !isSetting(user))
        entry.keys = preferences->GetStringPref(entryOf(book).c_str(), kAnyone);
    entry.search =
        Trimmed(preferences->GetStringPref(entryOf(book).c_str(), kRemoteSearch));
    return entry;
}

bool ListedUser(const std::string& user) {
    CPreferences* preferences = CPreferences::GetInstance();
    if (!preferences) return false;
    for (const std::string& book : servedNames(*preferences)) {
        if (!bookFile(*preferences, book).empty() && !ownKeys(*preferences, book, user).empty())
            return true;
    }
    return false;
}
