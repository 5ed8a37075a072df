// The environment's book: the manifest template of the preferences, and the opening of a book,
// made with its standard topics when it is missing.
#include <array>

#include "app/environment/tolvane.h"
#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/inilist.h"
#include "base/core/strings.h"
#include "base/dom/element.h"
#include "base/dom/xpath.h"
#include "window/system/events/system.h"
#include "window/system/graphics/hartbeat.h"
#include "window/topics/topic.h"

namespace {

// The creation settings of a new book and their defaults, in the order CBook::Create takes.
struct aCreationSetting {
    // Looked up under books/config; the fallback stands in when the lookup finds nothing.
    const char* name;
    int32_t fallback;
};
// The position is the meaning: entry i fills settings[i], which makeBook passes as argument i of
// Create. A change of order or number here has to be matched in the five-element arrays and in
// that call.
constexpr std::array<aCreationSetting, 5> kCreationSettings{{
    {"parts", 2},
    {"refslots", 8},
    {"hashslots", 16},
    {"sizekey", 48},
    {"nrkeys", 5000},
}};

// How long the heartbeat waits, in its ticks, before it calls a remote book back.
constexpr int16_t kRemoteBookBeats = 10;

// The property names of the preferences, in document order; empty ones left out.
std::vector<std::string> propertyNames(CPreferences* preferences) {
    // The names are copied out between Enter and Leave, so the caller can use them without holding
    // the preferences.
    std::vector<std::string> names;
    if (!preferences) return names;
    preferences->Enter();
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNodeList> nodes =
        xpath->SelectNodes(TPtr<CNode>(preferences), "/preferences/manifest/property");
    for (uint32_t i = 0; i < nodes->Length(); ++i) {
        TPtr<CNode> node = nodes->Item(i);
        if (!node->Isa(iElement)) continue;
        const std::string name =
            static_cast<CElement*>(node.Ptr())->GetAttribute("name").value_or("");
        if (!name.empty()) names.push_back(name);
    }
    preferences->Leave();
    return names;
}

}  // namespace

// Name and Title, compared without case, end up in the template exactly once each, the first
// spelling winning and a missing one added at the end. The properties title, Author, TITLE give
// title, Author, Name. Other names are not checked for repeats. makeBook and initTamsel use the
// template, so this has to run before a book is opened.
void CTolvane::initManifest() {
    TPtr<CIniList> list = new CIniList;
    list->InsertSection("Manifest");
    list->FindSection("Manifest");
    bool name = false;
    bool title = false;
    for (const std::string& property : propertyNames(CPreferences::GetInstance())) {
        const bool isName = EqualNoCase(property.c_str(), "Name");
        const bool isTitle = EqualNoCase(property.c_str(), "Title");
        if ((isName && name) || (isTitle && title)) continue;
        name = name || isName;
        title = title || isTitle;
        list->InsertItem(property.c_str(), "", atTail);
    }
    if (!name) list->InsertItem("Name", "", atTail);
    if (!title) list->InsertItem("Title", "", atTail);
    manifestTemplate_ = TPtr<CStrList>(list.Ptr());
    system_->ManifestTemplate(manifestTemplate_);
}

// Each setting falls back by itself: preferences that hold only sizekey, as 64, give 2, 8, 16, 64,
// 5000. Without preferences all five are the fallbacks.
void CTolvane::creationSettings(int32_t settings[5]) {
    CPreferences* preferences = CPreferences::GetInstance();
    if (preferences) preferences->Enter();
    for (size_t i = 0; i < kCreationSettings.size(); ++i) {
        int32_t number = 0;
        const bool found = preferences && preferences->GetPreference(
                                              "books/config", kCreationSettings[i].name, number);
        settings[i] = found ? number : kCreationSettings[i].fallback;
    }
    if (preferences) preferences->Leave();
}

// The new file with its standard topics, closed again; false when it cannot be made or opened.
bool CTolvane::makeBook(TPtr<CBook> book) {
    int32_t settings[5];
    creationSettings(settings);
    if (!book->Create(settings[0], settings[1], settings[2], settings[3], settings[4]))
        return false;
    if (!book->Open()) return false;
    book->SetManifestTemplate(manifestTemplate_);
    // Topics are made through rootTopic_, which initTamsel has already tied to this book. Topic
    // errors go to topicError but do not stop the work; only Create and Open decide the result.
    rootTopic_->MakeNamedTopic(book, "Home", "Root", "", "");
    topicError(rootTopic_.Ptr(), "", "");
    rootTopic_->MakeNamedTopic(book, "_manifest_", "_manifest_", "", "");
    topicError(rootTopic_.Ptr(), "", "");
    // The manifest topic is read back to get an object whose body can be written with the
    // template.
    TPtr<CTopic> manifest = rootTopic_->ReadNamedTopic(book, "", "_manifest_");
    topicError(rootTopic_.Ptr(), "", "");
    if (manifest) {
        manifest->WriteBody(book, "", TPtr<CAtom>(manifestTemplate_.Ptr()));
        topicError(manifest.Ptr(), "", "");
    }
    // Closed because initTamsel opens new and existing books alike in one later step.
    book->Close();
    return true;
}

// Returns the book open, or null on failure. A local book's file is first checked or made, then
// every kind of book goes through the same Open and gets its Discards topic if it lacks one.
TPtr<CBook> CTolvane::initTamsel(const std::string& name, bool create) {
    TPtr<CBook> book = CBook::NewBook(TPtr<CComm>(), userName_.c_str(), name.c_str());
    if (!book || book->Error() != 0) {
        bookError(book, "", "");
        return TPtr<CBook>();
    }
    // Set before the file is looked at, because makeBook creates its topics through it.
    rootTopic_ = new CTopic(nullptr, "test", "test", new CRef, nullptr);
    rootTopic_->SetVisible(false);
    rootTopic_->SetBook(book);
    // Only a local book has a file to look for or create; a remote one goes straight to the Open
    // below.
    if (book->Isa(iLocalBook)) {
        const std::string file = book->Name();
        if (CFileOps::FileExists(file.c_str())) {
            // A trial opening: a file that cannot be opened ends here with null, before the
            // message box below. An existing file is never made anew, even when create is true.
            if (!book->Open()) return TPtr<CBook>();
            book->Close();
        } else if (!create) {
            // No message here; onOpenBook tells the user when it gets null.
            return TPtr<CBook>();
        } else if (!makeBook(book)) {
            return TPtr<CBook>();
        }
    }
    if (!book->Open()) {
        SessionBox("Opening root Tamsel", ("Could not open " + name).c_str(), kSessionOkBox);
        return TPtr<CBook>();
    }
    // Tested on each opening, since makeBook makes only Home and _manifest_; a new book therefore
    // gets Discards here, as does an older one without it.
    if (!rootTopic_->ReadNamedTopic(book, "", "Discards")) {
        book->SetManifestTemplate(manifestTemplate_);
        rootTopic_->MakeNamedTopic(book, "Discards", "Discards", "", "");
        topicError(rootTopic_.Ptr(), "", "");
    }
    if (book->Isa(iRemoteBook) && hartbeat_)
        hartbeat_->Insert("theBook", TPtr<CAtom>(book.Ptr()), 0, beatType{0}, kRemoteBookBeats);
    return book;
}
