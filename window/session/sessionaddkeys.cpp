// Adding keys from the session: aliases typed or marked in a text window, and new child topics,
// typed or made from dropped data.
#include <memory>
#include <string>

#include "base/book/localbook.h"
#include "base/config/fileset.h"
#include "window/editing/treewind.h"
#include "window/session/booksession.h"
#include "window/session/sessionfiles.h"
#include "window/session/sessiontext.h"
#include "window/system/controls/accept.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"

namespace {

constexpr uint32_t addAliasScript = 34138;
constexpr uint32_t addChildScript = 34139;
constexpr const char* aliasRecall = "tolvane/addalias";
constexpr const char* aliasFailed = "Could not add the specified alias";
// The dialog's attribute that brings it to the top.
constexpr uint32_t bringToTop = 0x40000;

bool isQuote(char c) { return c == '\'' || c == '"'; }

// What an alias added says, or a failed one.
void tellAlias(bool added, const char* title, const std::string& alias, CTopic& topic) {
    if (!added) {
        SessionBox(title, aliasFailed, kSessionErrorBox);
        return;
    }
    const std::string text = "\"" + alias + "\" now leads to \"" + topic.GetText() + "\"";
    SessionBox(title, text.c_str(), kSessionOkBox);
}

// The user may link under the topic: a new key under it is a link.
bool mayLink(CTopic* topic) {
    TPtr<CManifest> manifest = topic->GetManifest();
    const std::string keys = CSystem::GetInstance()->UserKeys();
    return manifest && !manifest->CantLink(keys.c_str());
}

}  // namespace

std::string CBookSession::CleanAlias(const std::string& text) {
    std::string alias = Trimmed(text);
    if (!alias.empty() && isQuote(alias.front())) alias.erase(0, 1);
    if (!alias.empty() && isQuote(alias.back())) alias.pop_back();
    return Trimmed(alias);
}

bool CBookSession::onAddAlias(CEvent*) {
    TPtr<CBook> book;
    TPtr<CTopic> topic = CurrentTopic(book);
    if (!topic || topic == rootTopic_ || !topic->GetManifest() || !mayLink(topic.Ptr()))
        return true;
    CSystem* system = CSystem::GetInstance();
    system->Topic(topic.Ptr());
    if (system->DoEvents() && CEvent::Send(topic.Ptr(), this, addAliasScript, nullptr, 0))
        return true;
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(this);
    dialog->SetRecall(aliasRecall);
    // Labelled: beside the Class box, an unlabelled field does not say what it asks for.
    dialog->SetEntry("Alias", "", "A", 1024, true);
    dialog->SetEntry("Class", "", "C", 0, true);
    if (!dialog->Accept("Add Alias")) return true;
    std::unique_ptr<char[]> typed = dialog->GetExactValue("Alias");
    std::unique_ptr<char[]> isClass = dialog->GetExactValue("Class");
    const char* kind = isClass && AsciiUpper(isClass[0]) == 'T' ? UniqueType : AliasType;
    System::SetAppCursor(System::cursorWait);
    const std::string alias = CleanAlias(typed ? typed.get() : "");
    const std::string domain = system->Domain();
    const bool added = topic->AddAlias(book, domain.c_str(), kind, alias.c_str());
    topicError(topic.Ptr(), "", "");
    System::SetAppCursor(System::cursorArrow);
    tellAlias(added, "Add Alias", alias, *topic);
    return true;
}

bool CBookSession::onAddAliasFromText(CEvent* event) {
    CTextWindow* window = tlAs<CTextWindow>(reinterpret_cast<CAtom*>(event->GetArg()));
    if (!window) return true;
    CSystem* system = CSystem::GetInstance();
    TPtr<CTopic> topic = tlAs<CTopic>(system->Topic());
    if (!topic) return true;
    TPtr<CBook> book = BookOf(topic.Ptr());
    if (!book || !mayLink(topic.Ptr())) return true;
    TPtr<CBlock> block = window->MarkedBlock();
    if (!block || block->GetSize() == 0) return true;
    std::string text(static_cast<const char*>(block->Lock()), size_t(block->GetSize()));
    block->Unlock();
    // The last byte ends the text; a zero byte before it is a blank.
    text.pop_back();
    for (char& c : text) {
        if (c == '\0') c = ' ';
    }
    const std::string alias = CleanAlias(text);
    const std::string domain = system->Domain();
    const bool added = topic->AddAlias(book, domain.c_str(), AliasType, alias.c_str());
    topicError(topic.Ptr(), "", "");
    tellAlias(added, "Add Alias From Text", alias, *topic);
    return true;
}

bool CBookSession::onAddChild(CEvent* event) {
    TPtr<CBook> book;
    TPtr<CTopic> parent = CurrentTopic(book);
    if (!parent) return true;
    TPtr<CManifest> manifest = parent->GetManifest();
    if (!manifest || !mayLink(parent.Ptr())) {
        System::SetAppCursor(System::cursorArrow);
        return true;
    }
    CSystem* system = CSystem::GetInstance();
    CNotify* notice = event ? tlAs<CNotify>(event->Item()) : nullptr;
    TPtr<CStrList> dropped;
    // A script's notify carries numbers, never dropped data.
    if (notice && !notice->NumberWords())
        dropped = tlAs<CStrList>(static_cast<CAtom*>(notice->Data2()));
    std::string title;
    std::string source;
    bool asBody = false;
    if (dropped && !dropped->IsEmpty()) {
        const std::string tag = dropped->StrItem(1);
        dropped->Remove(atHead, true);
        const int32_t lines = dropped->Number();
        if (tag == "F") {
            title = lines >= 1 ? CFileOps::CutFilePath(dropped->StrItem(1).c_str()) : "";
            source = lines >= 2 ? dropped->StrItem(2) : "";
        } else if (tag == "H") {
            source = lines >= 1 ? dropped->StrItem(1) : "";
            title = lines >= 1 ? dropped->StrItem(lines) : "";
        } else if (tag == "T") {
            asBody = true;
            title = lines >= 1 ? dropped->StrItem(1) : "";
        } else if (!tag.empty()) {
            asBody = true;
            dropped->StrInsert(tag.c_str(), atHead);
        }
    }
    const std::string caption = "Add Child to " + manifest->Title();
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(this);
    dialog->SetEntry("Title:", title.c_str(), "A+", 1024, true);
    dialog->SetEntry("Source:", source.c_str(), "F", 1024, true);
    dialog->SetAttributes(dialog->GetAttributes() | bringToTop);
    if (!dialog->Accept(caption.c_str())) return true;
    std::unique_ptr<char[]> typedTitle = dialog->GetExactValue("Title:");
    std::unique_ptr<char[]> typedSource = dialog->GetExactValue("Source:");
    title = typedTitle ? typedTitle.get() : "";
    source = typedSource ? typedSource.get() : "";
    if (title.empty()) {
        SessionBox(caption.c_str(), "You must provide a title", kSessionErrorBox);
        return true;
    }
    const auto arrow = System::WaitCursor();
    // The child joins the tree when the parent's children are read again below.
    TPtr<CTopic> child = new CTopic;
    child->SetBook(book);
    child->NewManifest(book, title.c_str(), "", source.c_str());
    if (!source.empty() && source[0] == '$') source.erase(0, 1);
    if (asBody) {
        // A body file is looked for in the book's own folder, never elsewhere.
        const std::string file = source.empty() ? "" : SessionBookFile(book, source);
        uint32_t missing = 0;
        if (!file.empty() && FileExists(file.c_str(), missing)) {
            const uint32_t answer = SessionBox(
                "Add Child", "Replace existing file?\n(Choose No to Append)", kSessionYesNoCancel);
            if (answer == WDE_NO) {
                // The file's lines go in after the cursor: a line put at the head for the
                // moment brings them in before the dropped lines, which follow the file.
                dropped->StrInsert("temporary head", atHead);
                dropped->Load(file.c_str());
                dropped->Remove(atHead, true);
            } else if (answer != WDE_YES) {
                return true;
            }
        }
        child->SetBody(TPtr<CAtom>(dropped.Ptr()));
    }
    if (notice) system->Window(notice->Sender());
    system->DropTopic(child.Ptr());
    if (!system->DoEvents() || !CEvent::Send(parent.Ptr(), this, addChildScript, nullptr, 0)) {
        const std::string domain = system->Domain();
        parent->MakeTopic(book, child, domain.c_str());
        topicError(child.Ptr(), "", "");
    }
    CReceiver* window = notice ? notice->Sender() : system->Window();
    if (window && window->Isa(iTreeWindow)) {
        auto* tree = static_cast<CTreeWindow*>(window);
        // The tree reads a node's children as it opens it: an open parent is closed first, and
        // opening it again brings the new child in.
        if (parent->IsOpen()) tree->OpenNode(TPtr<CTree>(parent), 0);
        tree->OpenNode(TPtr<CTree>(parent), 0);
        tree->EnsureVisible(TPtr<CTree>(parent), 1, false);
    }
    if (notice) notice->Object(TPtr<CAtom>(child.Ptr()));
    return true;
}
