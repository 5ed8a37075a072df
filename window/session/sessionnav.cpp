// Walking a book's relations in the session's tree windows, searching its full text, and
// copying a topic of another book under a topic.
#include <memory>
#include <string>

#include "base/book/manifest.h"
#include "base/book/search.h"
#include "base/core/record.h"
#include "window/session/booksession.h"
#include "window/session/booksessiontreewind.h"
#include "window/session/sessiontext.h"
#include "window/system/controls/accept.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr const char* searchRecall = "tolvane/search";
constexpr const char* kivRoot = "kiv:///";

// The "/"-delimited record of a text.
TPtr<CRecord> slashRecord(const std::string& text) { return new CRecord(text.c_str(), "/"); }

}  // namespace

// Takes the window and node from the event's notification, or else from the system's current
// window and topic, and reopens the topic along the relation in kind. rootToo and discardsToo say
// whether the root and the Discards topic may be opened; a barred one answers true with nothing
// done, and a node that is no topic answers notTopic.
bool CBookSession::expand(CEvent* event, uint32_t kind, bool rootToo, bool discardsToo,
                          bool notTopic) {
    CAtom* item = event->Item();
    CSystem* system = CSystem::GetInstance();
    CAtom* window = system->Window();
    CAtom* node = system->Topic();
    if (item && item->Isa(iNotify)) {
        auto* notice = static_cast<CNotify*>(item);
        window = notice->Sender();
        node = notice->NumberWords() ? nullptr : static_cast<CAtom*>(notice->Data1());
    }
    if (!window || !window->Isa(iTreeWindow)) return true;
    auto* topic = tlAs<CTopic>(node);
    if (!topic) return notTopic;
    if (!topic->GetManifest()) return true;
    if (!discardsToo && EqualNoCase(topic->GetTextPtr(), "Discards")) return true;
    if (!rootToo && topic->IsRoot()) return true;
    auto* tree = static_cast<CTreeWindow*>(window);
    // Closed first, so that OpenNode meets a closed topic even when another relation is open under
    // it.
    topic->SetOpen(false);
    tree->OpenNode(TPtr<CTree>(topic), kind);
    tree->Invalidate(TPtr<CRect>(), true);
    tree->UpdateWindow();
    return true;
}

// The only one of these five handlers that lets the Discards topic open, and the only one that
// answers false for a node that is no topic.
bool CBookSession::onShowChildren(CEvent* event) {
    return expand(event, kExpandChildren, true, true, false);
}
bool CBookSession::onShowParent(CEvent* event) {
    return expand(event, kExpandParents, true, false, true);
}
bool CBookSession::onShowUpLinks(CEvent* event) {
    return expand(event, kExpandUpLinks, false, false, true);
}
bool CBookSession::onShowDnLinks(CEvent* event) {
    return expand(event, kExpandDownLinks, false, false, true);
}
bool CBookSession::onShowNdxLinks(CEvent* event) {
    return expand(event, kExpandIndexLinks, false, false, true);
}

// When both flags are set any wins, and with neither the text keeps the operators typed. Trimming
// comes before insertOp, which turns each blank outside quotes into an operator: red "dark blue"
// car becomes red|"dark blue"|car with any, while a leading blank would become a stray operator.
std::string CBookSession::SearchExpression(const std::string& typed, bool any, bool all) {
    std::string expression = SessionSqueeze(Trimmed(typed));
    if (any) {
        insertOp(expression, '|');
    } else if (all) {
        insertOp(expression, '&');
    }
    return expression;
}

bool CBookSession::onSearch(CEvent* event) {
    // The text is the caller's new[] copy: it goes whatever happens.
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(event->GetArg()));
    CSystem* system = CSystem::GetInstance();
    CReceiver* current = system->Topic();
    if (!current || !current->Isa(iTopic)) return true;
    // The current topic's book is the default; a topic selected in the active tree window
    // overrides it if it has a book. Without a current topic the search ends above, whatever is
    // selected.
    TPtr<CBook> book = static_cast<CTopic*>(current)->GetBook();
    CWindow* active = application_ ? application_->GetActiveWindow() : nullptr;
    if (active && active->Isa(iTreeWindow)) {
        TPtr<CTree> selected = static_cast<CTreeWindow*>(active)->GetSelection();
        if (selected && selected->Isa(iTopic)) {
            if (TPtr<CBook> chosen = static_cast<CTopic*>(selected.Ptr())->GetBook()) book = chosen;
        }
    }
    if (!book || !book->Isa(iBook)) return true;
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(this);
    dialog->SetRecall(searchRecall);
    dialog->SetEntry("Search", text ? text.get() : "", "A!", 1024, true);
    dialog->SetEntry("", "", "G", 0, true);
    dialog->SetEntry("Match ANY keyword", "T", "R", 0, true);
    dialog->SetEntry("Match ALL keywords", "", "R", 0, true);
    dialog->SetEntry("Advanced (*,&)(+,|)(-)", "", "R", 0, true);
    dialog->SetEntry("", "", "H", 0, true);
    text.reset();
    if (!dialog->Accept("Search")) return true;
    // A choice counts as set when its value starts with T or t; a missing value counts as not set.
    auto startsT = [&](const char* name) {
        std::unique_ptr<char[]> value = dialog->GetExactValue(name);
        return value && AsciiUpper(value[0]) == 'T';
    };
    std::unique_ptr<char[]> typed = dialog->GetExactValue("Search");
    // The Advanced choice is not read: with the other two unset, SearchExpression puts in no
    // operators.
    const bool any = startsT("Match ANY keyword");
    const bool all = startsT("Match ALL keywords");
    const std::string expression = SearchExpression(typed ? typed.get() : "", any, all);
    if (expression.empty()) return true;
    const std::string domain = system->Domain();
    TPtr<CSearch> search = new CSearch(book);
    TPtr<CFindList> finds = search->Search(domain.c_str(), expression.c_str(), false);
    if (finds) ShowFinds(("Search: " + expression).c_str(), finds);
    return true;
}

bool CBookSession::ShowFinds(const char* title, TPtr<CFindList> finds) {
    CSystem* system = CSystem::GetInstance();
    if (!finds || finds->IsEmpty() || !book_ || !system) return true;
    char id[128] = "";
    GetID(id, sizeof id);
    TPtr<CTopic> topic = new CTopic(nullptr, title ? title : "", id, new CRef, nullptr);
    topic->SetBook(book_);
    topic->SetExpand(kExpandSearch);
    topic->SetVisible(true);
    topic->SetOpen(false);
    const auto arrow = System::WaitCursor();
    const std::string domain = system->Domain();
    const std::string user = system->UserName();
    const std::string keys = system->UserKeys();
    topic->ReadSearchDeferred(finds, domain.c_str(), user.c_str(), keys.c_str(), &hitFacts_);
    topicError(topic.Ptr(), "", "");
    topic->SetOpen(true);
    topic->SetImage(uint32_t(topic->ImageID(1)));
    Place& place = TreeWindowPlace();
    // getPlace writes through the reference into the shared place, so each window moves on from
    // the one before: for a 250 by 500 window on a 1920 by 1080 screen, 100,100 becomes 120,120.
    getPlace(20, place.x, place.y, place.w, place.h);
    TPtr<CBookSessionTreeWindow> window = new CBookSessionTreeWindow(
        this, new CRect(place.x, place.y, place.w, place.h), WDW_FRAME, topic, "Search Results");
    window->Open();
    AddWindow(new CTopicRef(TPtr<CWindow>(window), topic->GetName().c_str()));
    return true;
}

// Copies dropped into the book of target, as a new child of target. The manifest is copied before
// its source and name are changed, so the dropped topic keeps its own; a missing topic, manifest
// or book ends the call with true and no copy.
bool CBookSession::handleXBook(CTopic* target, CTopic* dropped) {
    if (!target || !dropped) return true;
    TPtr<CManifest> manifest = dropped->GetManifest();
    TPtr<CBook> from = dropped->GetBook();
    TPtr<CBook> to = target->GetBook();
    if (!manifest || !from || !to) return true;
    TPtr<CManifest> copy = new CManifest(manifest);
    std::string source = copy->Source();
    std::string bodyName;
    const auto arrow = System::WaitCursor();
    if (source.rfind(kivRoot, 0) == 0) {
        const std::string fromLocator = from->GetTLL();
        if (fromLocator != to->GetTLL()) {
            TPtr<CRecord> old = slashRecord(source);
            TPtr<CRecord> locator = slashRecord(fromLocator.empty() ? kivRoot : fromLocator);
            locator->PutField(2, old->GetField(2).c_str());
            copy->Source(locator->GetDelimStr().c_str());
        }
    } else if (source.size() > 1 && source[0] == '$') {
        // A source such as $notes names a body: notes is passed to ReadBody below, and the copy's
        // source is emptied because the body is set on the child itself. A lone $ is left as it
        // is.
        bodyName = source.substr(1);
        copy->Source("");
    }
    TPtr<CAtom> body = dropped->ReadBody(from, bodyName.c_str());
    // A failed read is reported, and the copy goes on without a body.
    topicError(dropped, "", "");
    // The copy becomes a child of the target, as a new child does: a node nothing reaches
    // is of no use.
    TPtr<CTopic> child = new CTopic;
    child->SetManifest(copy);
    if (body) child->SetBody(body);
    const std::string name = copy->GetManifestField("Name");
    // A name that IfBookKey finds in the target's book is cleared in both the manifest and the
    // child, so that the two agree and the copy does not claim a name in use.
    if (name.empty() || to->IfBookKey('N', name.c_str(), false)) {
        copy->PutManifestField("Name", "");
        child->SetName("");
    } else {
        child->SetName(name.c_str());
    }
    const std::string domain = CSystem::GetInstance()->Domain();
    target->MakeTopic(to, child, domain.c_str());
    topicError(child.Ptr(), "", "");
    return true;
}
