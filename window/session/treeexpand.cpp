// Expanding and collapsing the session tree's nodes, and mounting the books that topics open.
#include <string>
#include <vector>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontextwind.h"
#include "window/session/booksessiontreewind.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/graphics/hartbeat.h"

namespace {

// The topic script events of expanding and of having expanded or collapsed.
constexpr uint32_t nodeExpandingScript = 34079;
constexpr uint32_t nodeExpandedScript = 34080;

constexpr const char* kivScheme = "kiv://";
// A remote book's heartbeat item: ticks of two seconds before the book is called back.
constexpr int16_t mountTicks = 10;

// "kiv://host:port" when the address names a remote book; false for any other.
bool remoteHost(const std::string& address, std::string& url) {
    const size_t scheme = std::char_traits<char>::length(kivScheme);
    if (address.rfind(kivScheme, 0) != 0 || address.size() <= scheme || address[scheme] == '/')
        return false;
    url = address.substr(0, address.find('/', scheme));
    return true;
}

// Null when there is no system or it has no heartbeat, so callers test the result before using it.
CHartbeat* heartbeat() {
    CSystem* system = CSystem::GetInstance();
    TPtr<CAtom> beat = system ? system->Hartbeat() : TPtr<CAtom>();
    return beat ? static_cast<CHartbeat*>(beat.Ptr()) : nullptr;
}

// The child topics, held: a script that runs for one may change the tree.
std::vector<TPtr<CTopic>> childTopics(CTopic* topic) {
    std::vector<TPtr<CTopic>> children;
    for (CItem* item = topic->HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iTopic), "item->Isa(iTopic)");
        children.emplace_back(static_cast<CTopic*>(item));
    }
    return children;
}

}  // namespace

// Null has two meanings, told apart by notTopic: false when the event carries no tree notice or no
// node, true when the node is something other than a topic. The handlers return the opposite of
// notTopic in that case.
CTopic* CBookSessionTreeWindow::payloadTopic(CEvent* event, bool second, bool& notTopic) {
    notTopic = false;
    CAtom* item = event->Item();
    auto* notice = tlAs<CTreeNotify>(item);
    if (!notice) return nullptr;
    if (notice->Kind() != CNotify::kindTree) return nullptr;
    CTree* node = second ? notice->Node2() : notice->Node();
    if (!node) return nullptr;
    notTopic = !node->Isa(iTopic);
    return notTopic ? nullptr : static_cast<CTopic*>(node);
}

TPtr<CBook> CBookSessionTreeWindow::bookOf(CTopic* topic) {
    if (topic->GetBook() || !topic->IsBookOwner()) return topic->GetBook();
    CTree* parent = topic->ParentRaw();
    return parent && parent->Isa(iTopic) ? static_cast<CTopic*>(parent)->GetBook() : TPtr<CBook>();
}

bool CBookSessionTreeWindow::onExpanding(CEvent* event) {
    bool notTopic = false;
    CTopic* topic = payloadTopic(event, false, notTopic);
    if (!topic) return !notTopic;
    TPtr<CBook> book = bookOf(topic);
    if (!book) return true;
    // The notice carries the kind of expansion as a number in a pointer field; zero asks for the
    // children.
    const uintptr_t asked =
        reinterpret_cast<uintptr_t>(static_cast<CNotify*>(event->Item())->Data1());
    const uint32_t kind = asked ? uint32_t(asked) : kExpandChildren;
    CSystem* system = CSystem::GetInstance();
    system->Topic(topic);
    // The script is asked before anything is read or closed, with the topic already current. If it
    // returns true, the node is left as it is.
    if (system->DoEvents() &&
        CEvent::Send(topic, this, nodeExpandingScript, event->Item(), event->GetArg())) {
        return false;
    }
    // An open node is being collapsed. Search results are left to the caller by returning true.
    if (topic->IsOpen()) {
        if (topic->GetExpand() == kExpandSearch) return true;
        // Must come before the flush: closeTopic finds the mounted books below by walking the
        // children.
        closeTopic(topic);
        topic->Flush();
        return false;
    }
    const auto arrow = System::WaitCursor();
    return ExpandTopic(topic, book, kind);
}

bool CBookSessionTreeWindow::onExpanded(CEvent* event) {
    bool notTopic = false;
    CTopic* topic = payloadTopic(event, true, notTopic);
    if (!topic) return !notTopic;
    TPtr<CBook> book = bookOf(topic);
    if (!book) return true;
    CSystem* system = CSystem::GetInstance();
    system->Topic(topic);
    if (system->DoEvents() &&
        CEvent::Send(topic, this, nodeExpandedScript, event->Item(), event->GetArg())) {
        return false;
    }
    // From here on the node has just been collapsed, and only its closed look remains to be set.
    if (topic->IsOpen()) return true;
    const auto arrow = System::WaitCursor();
    if (topic->HasTargets(book, system->Domain().c_str(), ChildType)) {
        topic->SetImage(uint32_t(topic->ImageID(1)));
        topic->Flush();
        // The children themselves are not read yet; the placeholder stands in for them, so that
        // the closed node still has something to open.
        topic->InsertChild(TPtr<CTree>(PlaceholderTopic()), atTail);
    } else {
        topicError(topic, "", "");
        topic->SetImage(uint32_t(topic->ImageID(3)));
        topic->Flush();
    }
    return true;
}

// Reads the topics related to this one by the given kind and puts them below it, first mounting
// the book its Source names if there is one. It returns false on success too, so the result does
// not tell whether anything was found.
bool CBookSessionTreeWindow::ExpandTopic(CTopic* topic, TPtr<CBook> book, uint32_t kind) {
    if (!topic) return false;
    topic->Flush();
    // The expansion reads the book once: its topics' keys and manifests are read together.
    CBookReading reading(book ? book : topic->GetBook());
    std::string url;
    // Taken before openBook can give the topic another book, since a Source without a host is
    // completed from the server the topic stands on now.
    const bool remote = getBookURL(topic, url);
    TPtr<CManifest> manifest = topic->ReadManifest(book);
    topicError(topic, "", "");
    if (!manifest) return false;
    if (kind == 0) kind = kExpandChildren;
    const std::string source = Trimmed(manifest->Source());
    // A tree's own root stays in its book: once unmounted it would have no book to go back to.
    const bool mountable = !topic->IsBookOwner() && topic->ParentRaw();
    // Only an expansion to children mounts a book. If the mount fails, the topic is unchanged and
    // its children are read from its present book.
    if (kind == kExpandChildren && !source.empty() && mountable &&
        EqualNoCase(manifest->SourceType(source.c_str(), "open"), "OPEN")) {
        openBook(source, remote, url, topic);
    }
    CSystem* system = CSystem::GetInstance();
    const std::string domain = system->Domain();
    const std::string userName = system->UserName();
    const std::string userKeys = system->UserKeys();
    if (kind == kExpandChildren) {
        topic->SetExpand(kind);
        // The topic's book is asked for again and the parameter is not used, because openBook may
        // just have replaced it.
        const bool found = topic->ReadTargets(topic->GetBook(), domain.c_str(), ChildType,
                                              userName.c_str(), userKeys.c_str());
        topicError(topic, "", "");
        const bool withDiscards = topic == rootTopic_.Ptr() && showDiscards_ && hasDiscards_;
        // The image shows an open node if targets were found or the Discards row is about to be
        // added; a root with nothing but discarded topics still counts as open.
        topic->SetImage(uint32_t(topic->ImageID(found || withDiscards ? 2 : 3)));
        if (withDiscards) addDiscards(topic);
        if (topic->IsBookOwner()) CBookSession::setManifestTemplate(topic->GetBook());
        // Runs last, so the scripts find the whole row of children in place, Discards included.
        initChildTopics(topic, kind);
    } else if (kind == kExpandParents || kind == kExpandIndexLinks) {
        topic->SetExpand(kind);
        const char* relation = kind == kExpandParents ? ParentType : AliasType;
        if (topic->ReadTargets(topic->GetBook(), domain.c_str(), relation, userName.c_str(),
                               userKeys.c_str())) {
            initChildTopics(topic, kind);
            topic->SetImage(uint32_t(topic->ImageID(2)));
        } else {
            // Finding no parents or index links leaves the image alone, as it says nothing about
            // whether the topic has children.
            topicError(topic, "", "");
        }
    }
    return false;
}

// The Discards node among the root's children, closed, when the book has one.
void CBookSessionTreeWindow::addDiscards(CTopic* topic) {
    TPtr<CBook> book = rootTopic_->GetBook();
    TPtr<CTopic> discards = rootTopic_->ReadNamedTopic(book, "", "Discards");
    if (!discards) return;
    discards->SetBook(topic->GetBook());
    discards->SetOpen(false);
    discards->SetImage(uint32_t(discards->ImageID(1)));
    discards->InsertChild(TPtr<CTree>(PlaceholderTopic()), atTail);
    topic->InsertChild(TPtr<CTree>(discards), atSorted);
}

void CBookSessionTreeWindow::initChildTopics(CTopic* topic, uint32_t kind) {
    System::SetAppCursor(System::cursorArrow);
    CSystem* system = CSystem::GetInstance();
    if (system->DoEvents() && topic->IsParent()) {
        // The scripts can ask for the parent only when the rows are real children; for parents or
        // index links the topic above is not their parent. It is cleared again after the loop.
        system->ParentTopic(kind == kExpandChildren ? topic : nullptr);
        for (const TPtr<CTopic>& child : childTopics(topic)) child->RunZintra("Run");
        system->ParentTopic(nullptr);
    }
    System::SetAppCursor(System::cursorWait);
}

bool CBookSessionTreeWindow::getBookURL(CTopic* topic, std::string& url) {
    url.clear();
    // Starts above the topic and takes the nearest owner with a remote book; owners of other books
    // are passed over. If none is found, the topic's own book decides.
    for (CTree* node = topic->ParentRaw(); node; node = node->ParentRaw()) {
        TL_ASSERT_AS(node->Isa(iTopic), "Topic");
        auto* above = static_cast<CTopic*>(node);
        if (above->IsBookOwner() && above->GetBook() && remoteHost(above->GetBook()->Name(), url))
            return true;
    }
    return topic->GetBook() && remoteHost(topic->GetBook()->Name(), url);
}

void CBookSessionTreeWindow::openBook(const std::string& source, bool remote,
                                      const std::string& url, CTopic* topic) {
    // A book of the same server as the book the topic stands in: any length is kept, and a
    // name too long for an address is refused where the book is made.
    const size_t scheme = std::char_traits<char>::length(kivScheme);
    std::string address = source;
    if (remote && source.size() > scheme && source.rfind(kivScheme, 0) == 0 &&
        source[scheme] == '/') {
        address = url + source.substr(scheme);
    }
    CSystem* system = CSystem::GetInstance();
    TPtr<CBook> book =
        CBook::NewBook(TPtr<CComm>(system->Comm()), system->UserName().c_str(), address.c_str());
    TPtr<CTopic> root;
    // The topic is not touched until the book is open and its root has been read, so a failure
    // leaves nothing to undo in the tree.
    if (book && book->Open()) {
        TPtr<CTopic> reader = new CTopic;
        reader->SetBook(book);
        root = reader->ReadNamedTopic(book, "", "Root");
        topicError(reader.Ptr(), "", "");
        if (!root) book->Close();
    }
    if (!root) {
        bookError(book, "", "");
        SessionBox("Expanding topic", ("Could not open " + address).c_str(), kSessionOkBox);
        return;
    }
    // The row now stands for the mounted book's root. Its text becomes the address, which
    // closeTopic later uses to find the heartbeat item; the owner mark tells closeTopic that there
    // is a book to unmount.
    topic->SetName("Root");
    topic->SetText(address.c_str());
    topic->SetBook(book);
    topic->SetRef(root->GetRef());
    topic->SetManifest(root->GetManifest());
    topic->SetBookOwner(true);
    if (CHartbeat* beat = book->Isa(iRemoteBook) ? heartbeat() : nullptr) {
        beat->Insert(address.c_str(), TPtr<CAtom>(book), 0, 0, mountTicks);
    }
}

void CBookSessionTreeWindow::closeTopic(CTopic* topic) {
    if (!topic) return;
    // Books are mounted only at open nodes: a closed child holds at most a placeholder.
    std::vector<TPtr<CTopic>> open;
    // Gathered and held first, since closing a child can close windows and books and change what
    // hangs below the topic.
    for (CItem* item = topic->HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iTopic), "Topic");
        auto* child = static_cast<CTopic*>(item);
        if (child->IsOpen() || child->IsBookOwner()) open.emplace_back(child);
    }
    // Inner books go first, while the book they were mounted from is still open.
    for (const TPtr<CTopic>& child : open) closeTopic(child.Ptr());
    if (!topic->IsBookOwner()) return;
    TPtr<CBook> mounted = topic->GetBook();
    // Must come before the book closes: a text window that is closing may still write its body and
    // manifest into it.
    closeWindows(mounted);
    // The item was inserted under the address, so it is looked up by the topic's text before the
    // title below replaces that.
    if (CHartbeat* beat = heartbeat()) beat->Remove(topic->GetTextPtr());
    mounted->Close();
    bookError(mounted, "", "");
    CTree* parent = topic->ParentRaw();
    TPtr<CBook> host =
        parent && parent->Isa(iTopic) ? static_cast<CTopic*>(parent)->GetBook() : TPtr<CBook>();
    // Book and reference go back together, before the manifest is read: the mounted root's
    // reference means nothing in the host's book.
    topic->SetBook(host);
    topic->RestoreRef();
    topic->SetBookOwner(false);
    TPtr<CManifest> manifest = topic->ReadManifest(host);
    topicError(topic, "", "");
    if (!manifest) return;
    // Puts back the name and title that the mount replaced. A field the host's manifest lacks
    // leaves the present one standing.
    if (manifest->IsFieldPresent("Name"))
        topic->SetName(Trimmed(manifest->GetManifestField("Name")).c_str());
    if (manifest->IsFieldPresent("Title")) topic->SetText(Trimmed(manifest->Title()).c_str());
}

void CBookSessionTreeWindow::closeWindows(TPtr<CBook> book) {
    TL_ASSERT_AS(book, "_book");
    CReceiver* session = Parent();
    if (!session) return;
    // Collected before any is closed, because a closing window may leave the session's list while
    // it is being walked.
    std::vector<TPtr<CBookSessionTextWindow>> windows;
    for (CItem* item = session->HeadRaw(); item; item = item->NextRaw()) {
        if (!item->Isa(iBookSessionTextWindow)) continue;
        auto* window = static_cast<CBookSessionTextWindow*>(item);
        if (window->GetTopic()->GetBook().Ptr() == book.Ptr()) windows.emplace_back(window);
    }
    for (const TPtr<CBookSessionTextWindow>& window : windows) window->Close();
}
