// The session's life: construction and registration, opening on the root topic, the window
// table, dispatch, closing and destruction.
#include "window/session/booksession.h"

#include <vector>

#include "base/core/assert.h"
#include "base/core/strings.h"
#include "window/editing/treewind.h"
#include "window/session/booksessiontextwind.h"
#include "window/session/booksessiontreewind.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

// The accelerators every session wants: Alt+Q quits, Alt+W closes, Alt+U saves a body.
struct SessionAccelerator {
    const char* key;
    uint32_t command;
};
constexpr SessionAccelerator sessionAccelerators[] = {
    {"&Q", WDE_QUIT},
    {"&W", WDE_CLOSE},
    {"&U", WDE_UPDATEBODY},
};

// The session's module of topic scripts.
constexpr const char* topicModule = "CTopic";

// Where the first session's own window goes: it is never mapped, and out of sight besides.
constexpr int32_t outOfSight = 32000;

}  // namespace

// ---- the window table's entries ----

CTopicRef::CTopicRef(TPtr<CWindow> window, TPtr<CList> list, TPtr<CTopic> topic, TPtr<CBook> book,
                     TPtr<CRef> ref)
    : window_(window), list_(list), topic_(topic), book_(book), ref_(new CRef(ref)), full_(true) {
    SetTypeCode(kType);
    TL_ASSERT_AS(window, "Window");
}

CTopicRef::CTopicRef(TPtr<CWindow> window, const char* name)
    : window_(window), ref_(new CRef), name_(name ? name : ""), full_(false) {
    SetTypeCode(kType);
    TL_ASSERT_AS(window, "Window");
}

// ---- the session ----

CBookSession::CBookSession(CReceiver* parent, TPtr<CRect> place, uint32_t style,
                           const char* bookName)
    : CWindow(parent, place, style, bookName),
      treePlace_(new CRect),
      textPlace_(new CRect(place)),
      bookName_(bookName ? bookName : ""),
      windowTable_(new CHshList(CHshList::kDefaultSize)),
      notify_(new CNotify) {
    SetTypeCode(kType);
    if (CReceiver* app = Application()) {
        TL_ASSERT_AS(app->Isa(iApplication), "Application");
        application_ = static_cast<CApplication*>(app);
    }
    if (CSystem* system = CSystem::GetInstance()) {
        system->BookSession(this);
        runtime_ = system->Zintra();
    }
}

CBookSession::~CBookSession() {
    if (opened_) Close();
    windowTable_->Flush();
    // The system's plain pointers must not outlive what they name: this session, and the
    // topics of its tree, which go with it.
    Forget(this);
    ForgetTree(rootTopic_.Ptr());
}

void CBookSession::Forget(CAtom* object) {
    CSystem* system = CSystem::GetInstance();
    if (!system || !object) return;
    if (system->BookSession() == object) system->BookSession(nullptr);
    if (system->Window() == object) system->Window(nullptr);
    if (system->Topic() == object) system->Topic(nullptr);
    if (system->RootTopic() == object) system->RootTopic(nullptr);
    if (system->SelectedTopic() == object) system->SelectedTopic(nullptr);
    if (system->DropTopic() == object) system->DropTopic(nullptr);
    if (system->ParentTopic() == object) system->ParentTopic(nullptr);
    if (system->Menu() == object) system->Menu(nullptr);
    if (system->Notify() == object) system->Notify(nullptr);
}

// Children not made yet (CList::SetPending) are nothing the system can point at: they stay
// unmade.
void CBookSession::ForgetTree(CTree* root) {
    for (TPtr<CTree> node(root); node; node = node->GetNextMade()) Forget(node.Ptr());
}

bool& CBookSession::firstSession() {
    static bool first = true;
    return first;
}

gui::HWND CBookSession::GetWindowPtr() const {
    return treeWindow_ ? treeWindow_->GetWindowPtr() : 0;
}

bool CBookSession::Open() {
    if (opened_) return true;
    const bool first = firstSession();
    if (first && !ownWindow_) {
        SetText(bookName_.c_str());
        SetAttributes(GetAttributes() | WDW_HIDDEN);
        if (!CWindow::Open()) return false;
        MoveWindow(new CRect(outOfSight, outOfSight, 0, 0));
        ownWindow_ = true;
    }
    initGUI();
    if (topicName_.empty()) topicName_ = "root";
    if (!openRoot() || !loadTopicModule()) return false;
    System::SetAppCursor(System::cursorWait);
    const bool children =
        rootTopic_->HasTargets(book_, CSystem::GetInstance()->Domain().c_str(), ChildType);
    topicError(rootTopic_.Ptr(), "", "");
    if (children) {
        rootTopic_->SetImage(uint32_t(rootTopic_->ImageID(1)));
        rootTopic_->InsertChild(TPtr<CTree>(PlaceholderTopic()), atTail);
    } else {
        rootTopic_->SetImage(uint32_t(rootTopic_->ImageID(3)));
    }
    System::SetAppCursor(System::cursorArrow);
    addAccelerators();
    rootTopic_->RunZintra("Run");
    openTree(first);
    if (application_) {
        CEvent::Send(application_, this, WDE_REGISTERSESSION, nullptr, uintptr_t(this));
    }
    return true;
}

bool CBookSession::openRoot() {
    if (!book_) return bookError(book_, "", "");
    TPtr<CTopic> reader = new CTopic;
    reader->SetBook(book_);
    System::SetAppCursor(System::cursorWait);
    rootTopic_ = reader->ReadNamedTopic(book_, "", topicName_.c_str());
    System::SetAppCursor(System::cursorArrow);
    const bool reported = topicError(reader.Ptr(), "", "");
    if (!rootTopic_) {
        if (!reported) {
            error(errSessionNoTopic, "",
                  ("The topic \"" + topicName_ + "\" is not in the book").c_str());
        }
        return false;
    }
    CSystem* system = CSystem::GetInstance();
    system->RootTopic(rootTopic_.Ptr());
    system->Topic(rootTopic_.Ptr());
    system->SelectedTopic(rootTopic_.Ptr());
    rootTopic_->SetVisible(true);
    rootTopic_->SetOpen(false);
    rootTopic_->SetBook(book_);
    setManifestTemplate(book_);
    return true;
}

bool CBookSession::loadTopicModule() {
    if (runtime_ && runtime_->LoadEx(topicModule, false, false, nullptr)) return true;
    error(errSessionNoModule, "", "The script module \"CTopic\" could not be loaded");
    return false;
}

// Once per application: a second session finds its keys taken already.
void CBookSession::addAccelerators() {
    TPtr<CAccels> accels = application_ ? application_->Accels() : TPtr<CAccels>();
    if (!accels) return;
    for (const SessionAccelerator& wanted : sessionAccelerators) {
        if (accels->FindFirst(const_cast<char*>(wanted.key))) continue;
        accels->AccelInsert(new CAccelerator(wanted.command, wanted.key, 0, efEnabled), atTail);
    }
}

void CBookSession::openTree(bool first) {
    treeWindow_ = new CBookSessionTreeWindow(this, clearOfOthers(new CRect(treePlace_)), WDW_FRAME,
                                             rootTopic_, bookName_.c_str());
    treeWindow_->Open();
    treeWindow_->Activate();
    if (application_) application_->SetKeyFocus(treeWindow_.Ptr());
    if (first) treeWindow_->SetQuitOnClose(true);
    firstSession() = false;
    opened_ = true;
}

bool CBookSession::Close() {
    // A close under way decides, once the questions it asked are answered.
    if (closing_) return true;
    // So does a window that asks whether it may close: the session closes once that close
    // has closed it, and stays with it when the answer keeps it.
    if (CWindow* asking = askingWindow()) {
        asking->WaitForAnswer(this);
        return true;
    }
    closing_ = true;
    if (!closeOthers()) {
        closing_ = false;
        // Those that did close go, as when the user closes them.
        std::vector<TPtr<CWindow>> closed;
        for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
            if (auto* window = tlAs<CWindow>(child); window && !window->IsOpen())
                closed.emplace_back(window);
        }
        for (const TPtr<CWindow>& window : closed) LetGo(window.Ptr());
        return true;
    }
    if (treeWindow_) treeWindow_->SetQuitOnClose(false);
    // A later session has no native window of its own: its children close all the same.
    closingWindows_ = true;
    const bool closed = ownWindow_ ? CWindow::Close() : CReceiver::Close();
    closingWindows_ = false;
    closing_ = false;
    ownWindow_ = false;
    // Posted, and without a sender: the application's answer detaches the session, which must
    // not go while it closes, and one that goes first is no longer registered when it comes.
    if (opened_ && application_) {
        TPtr<CEvent> leaving = new CEvent(application_, nullptr, WDE_UNREGISTERSESSION, nullptr, 0);
        leaving->SetArgAddress(this);
        CEvent::Post(leaving);
    }
    // The load of the topic module that opening took, or its count would grow by one a session.
    if (opened_ && runtime_) runtime_->Unload(topicModule);
    opened_ = false;
    return closed;
}

CWindow* CBookSession::askingWindow() const {
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        if (auto* window = tlAs<CWindow>(child); window && window->IsAsking()) return window;
    }
    return nullptr;
}

// The main tree's native window owns those of the other windows: they close first, each as it
// would alone, so that a changed text asks. The trees ask nothing and go last, so that a Cancel
// leaves them open with the text.
bool CBookSession::closeOthers() {
    std::vector<TPtr<CReceiver>> asking;
    std::vector<TPtr<CReceiver>> trees;
    for (CItem* child = HeadRaw(); child; child = child->NextRaw()) {
        if (child == treeWindow_.Ptr()) continue;
        (child->Isa(iTreeWindow) ? trees : asking).emplace_back(static_cast<CReceiver*>(child));
    }
    for (const auto* others : {&asking, &trees}) {
        for (const TPtr<CReceiver>& other : *others) {
            other->Close();
            const auto* window = tlAs<CWindow>(other.Ptr());
            if (window && window->IsOpen()) return false;
        }
    }
    return true;
}

bool CBookSession::OnEvent(CEvent* event) {
    switch (event->What()) {
        case WDE_CLOSINGWINDOW: return onClosingWindow(event);
        case WDE_NKEYDOWN: return onNTKeyDown(event);
        case WDE_NGETDISPINFO: return onNTPaintNode(event);
        case WDE_NBEGINLABELEDIT: return onBeginLabelEdit(event);
        case WDE_NLABELTIP: return onShowLongLabel(event);
        case WDE_NNODEMOUSE: return onNTMouse(event);
        case WDE_NDBLCLK: return onTopicDblClk(event);
        case WDE_NCMDKEY: return onNTCmdKey(event);
        case WDE_NFUNKEY: return onNTFunKey(event);
        case WDE_NACTIVATE: return onNTFocus(event);
        case WDE_SEARCHBOOK: return onSearch(event);
        case kExpandUpLinks: return onShowUpLinks(event);
        case kExpandDownLinks: return onShowDnLinks(event);
        case kExpandIndexLinks: return onShowNdxLinks(event);
        case kExpandChildren: return onShowChildren(event);
        case kExpandParents: return onShowParent(event);
        case WDE_ADDALIAS: return onAddAlias(event);
        case WDE_ADDALIASTEXT: return onAddAliasFromText(event);
        case WDE_ADDCHILD: return onAddChild(event);
        case WDE_EDITNODE: return onEditTopic(event);
        case WDE_EDITBODY: return onEditBody(event);
        case WDE_NDROPFILES: return onNTDropFiles(event);
        case WDE_NDROPDATA: return onNTPasteData(event);
        case WDE_ENDLMBDRAG: return onNTEndLMBDrag(event);
        case WDE_ENDRMBDRAG: return onNTEndRMBDrag(event);
        case WDE_LINKNODE: return onEndLinkDrag(event);
        case WDE_CROSSNODE: return onEndCrossDrag(event);
        case WDE_DEEPCOPYNODE: return onEndDeepCopyDrag(event);
        case WDE_SHALLOWCOPYNODE: return onEndShallowCopyDrag(event);
        default: return CReceiver::OnEvent(event);
    }
}

// ---- the window table ----

void CBookSession::AddWindow(TPtr<CTopicRef> entry) {
    TL_ASSERT_AS(entry, "TopicRef");
    windowTable_->Insert(entry->Window(), TPtr<CItem>(entry), atTail);
}

bool CBookSession::ForgetWindow(CWindow* window) {
    if (!window || !windowTable_->GetFirstItem(window)) return false;
    windowTable_->Remove(atAfter, true);
    return true;
}

void CBookSession::LetGo(CWindow* window) {
    if (closing_ || !window || window == treeWindow_.Ptr() || window->IsOpen()) return;
    if (window->Parent() != this || windowTable_->GetFirstItem(window)) return;
    RemoveChild(TPtr<CReceiver>(window));
}

TPtr<CList> CBookSession::getOpenWindows(TPtr<CHshList> table, TPtr<CBook> book) {
    TPtr<CList> windows = new CList;
    if (!table || !book) return windows;
    for (int16_t i = table->Size() - 1; i >= 0; --i) {
        TPtr<CList> bucket = table->GetList(i);
        if (!bucket) continue;
        for (CItem* item = bucket->HeadRaw(); item; item = item->NextRaw()) {
            TL_ASSERT_AS(item->Isa(iTopicRef), "TopicRef");
            auto* entry = static_cast<CTopicRef*>(item);
            if (entry->Book().Ptr() == book.Ptr()) windows->PtrInsert(entry->Window(), atTail);
        }
    }
    return windows;
}

CBookSessionTreeWindow* CBookSession::openWindow(CTopic* topic, int16_t x, int16_t y, int16_t w,
                                                 int16_t h) {
    TL_ASSERT_AS(topic, "Topic");
    TPtr<CTopic> copy = new CTopic(nullptr, TPtr<CTopic>(topic));
    copy->SetBook(topic->GetBook());
    copy->SetManifest(topic->GetManifest());
    copy->SetVisible(true);
    copy->SetOpen(false);
    TPtr<CBookSessionTreeWindow> window = new CBookSessionTreeWindow(
        this, new CRect(x + 20, y + 20, w, h), WDW_FRAME, copy, copy->GetTextPtr());
    window->Open();
    window->ExpandTopic(copy.Ptr(), copy->GetBook(), 0);
    if (application_) application_->SetKeyFocus(window.Ptr());
    AddWindow(new CTopicRef(TPtr<CWindow>(window), copy->GetName().c_str()));
    System::SetAppCursor(System::cursorArrow);
    return window.Ptr();
}

// ---- closing windows ----

bool CBookSession::onClosingWindow(CEvent* event) {
    CAtom* item = event->Item();
    CAtom* closing = item && item->Isa(iNotify) ? static_cast<CNotify*>(item)->Sender()
                                                : CSystem::GetInstance()->Window();
    auto* window = tlAs<CWindow>(closing);
    if (!window) return true;
    if (window == treeWindow_.Ptr()) savePlace(window);
    ForgetWindow(window);
    return false;
}

// ---- the manifest template ----

void CBookSession::setManifestTemplate(TPtr<CBook> book) {
    if (!book) return;
    TPtr<CTopic> scratch = new CTopic(nullptr, "", "node", new CRef, nullptr);
    scratch->SetBook(book);
    TPtr<CStrList> found;
    TPtr<CTopic> named = scratch->ReadNamedTopic(book, "", "_manifest_");
    topicError(scratch.Ptr(), "", "");
    TPtr<CManifest> manifest = named ? named->GetManifest() : TPtr<CManifest>();
    if (manifest && manifest->IsFieldPresent("Source")) {
        TPtr<CAtom> body = named->ReadBody(book, manifest->Source().c_str());
        topicError(named.Ptr(), "", "");
        if (body && body->Isa(iStrList)) found = tlCast<CStrList>(body);
    }
    if (!found || found->IsEmpty()) {
        TPtr<CTopic> root = scratch->ReadNamedTopic(book, "", "Root");
        topicError(scratch.Ptr(), "", "");
        TPtr<CManifest> cleared = root ? root->GetManifest() : TPtr<CManifest>();
        if (cleared) {
            cleared->Clear();
            found = TPtr<CStrList>(cleared.Ptr());
        }
    }
    if (found && !found->IsEmpty()) book->SetManifestTemplate(found);
}
