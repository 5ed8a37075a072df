// Discarding a topic from the session tree: a child leaves its parent (and goes under the
// book's Discards topic when no other parent keeps it); a down link is cut without asking.
#include <string>

#include "base/core/strings.h"
#include "window/session/booksessiontreewind.h"
#include "window/system/events/codes.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"

namespace {

constexpr const char* discardsName = "Discards";

std::string discardQuestion(const char* text) {
    return std::string("Unless you also have a link to this topic,\nyou are about to discard \"") +
           text + "\".\nAre you sure?";
}

}  // namespace

bool CBookSessionTreeWindow::onDiscardTopic(CEvent*) {
    CSystem* system = CSystem::GetInstance();
    CReceiver* current = system->Topic();
    if (!current || !current->Isa(iTopic)) return true;
    TPtr<CTopic> topic(static_cast<CTopic*>(current));
    CTree* above = topic->ParentRaw();
    if (EqualNoCase(topic->GetTextPtr(), discardsName) || !above || !above->Isa(iTopic) ||
        topic->IsBookOwner()) {
        return true;
    }
    TPtr<CTopic> parent(static_cast<CTopic*>(above));
    const uint32_t shown = parent->GetExpand();
    if (shown != kExpandChildren && shown != kExpandDownLinks) return true;
    TPtr<CBook> book = topic->GetBook();
    if (!book || !mayDiscard(topic.Ptr(), parent.Ptr())) return true;
    const auto arrow = System::WaitCursor();
    const std::string domain = system->Domain();
    if (topic->IsTarget(book, domain.c_str(), ChildType, parent)) {
        discardChild(topic.Ptr(), parent.Ptr(), book, domain);
    } else if (shown == kExpandDownLinks) {
        cutDownLink(topic.Ptr(), parent.Ptr(), book, domain);
    } else {
        topicError(topic.Ptr(), "", "");
    }
    return true;
}

// As adding a child asks for the right to link under the parent, taking one away does; the
// topic itself must be the user's to edit.
bool CBookSessionTreeWindow::mayDiscard(CTopic* topic, CTopic* parent) {
    const std::string keys = CSystem::GetInstance()->UserKeys();
    TPtr<CManifest> own = topic->GetManifest();
    TPtr<CManifest> above = parent->GetManifest();
    return own && above && own->CanEdit(keys.c_str()) && above->CanLink(keys.c_str());
}

void CBookSessionTreeWindow::discardChild(CTopic* topic, CTopic* parent, TPtr<CBook> book,
                                          const std::string& domain) {
    System::SetAppCursor(System::cursorArrow);
    if (parent->GetName() == discardsName) return;
    if (SessionBox("Discarding topic", discardQuestion(topic->GetTextPtr()).c_str(),
                   kSessionYesNo) != WDE_YES) {
        return;
    }
    System::SetAppCursor(System::cursorWait);
    TPtr<CTopic> held(topic);
    // The node leaves the tree: the system's current topic must not outlive it.
    CSystem::GetInstance()->Topic(parent);
    held->RemoveThis(atAfter);
    parent->CutLink(book, held, domain.c_str(), ChildType, ParentType);
    topicError(parent, "", "");
    if (!parent->IsParent()) parent->SetImage(uint32_t(parent->ImageID(3)));
    if (!held->HasTargets(book, domain.c_str(), ParentType)) {
        topicError(held.Ptr(), "", "");
        if (TPtr<CTopic> discards = discardsTopic(book, domain)) {
            discards->AddLink(book, held, domain.c_str(), ChildType, ParentType);
            topicError(discards.Ptr(), "", "");
            hasDiscards_ = true;
        }
    }
    repaint();
}

void CBookSessionTreeWindow::cutDownLink(CTopic* topic, CTopic* parent, TPtr<CBook> book,
                                         const std::string& domain) {
    topicError(topic, "", "");
    TPtr<CTopic> held(topic);
    CSystem::GetInstance()->Topic(parent);
    held->RemoveThis(atAfter);
    parent->CutLink(book, held, domain.c_str(), LinkType, InverseType);
    topicError(parent, "", "");
    parent->SetOpen(false);
    if (!parent->IsParent()) {
        if (parent->HasTargets(book, domain.c_str(), ChildType)) {
            parent->SetImage(uint32_t(parent->ImageID(1)));
            parent->InsertChild(TPtr<CTree>(PlaceholderTopic()), atTail);
        } else {
            topicError(parent, "", "");
            parent->SetImage(uint32_t(parent->ImageID(3)));
        }
    } else {
        OpenNode(TPtr<CTree>(parent), kExpandDownLinks);
    }
    repaint();
}

// A book that has never had a topic discarded has no Discards topic yet: it is made, so that
// what is discarded stays reachable.
TPtr<CTopic> CBookSessionTreeWindow::discardsTopic(TPtr<CBook> book, const std::string& domain) {
    TPtr<CTopic> reader = new CTopic;
    reader->SetBook(book);
    TPtr<CTopic> discards = reader->ReadNamedTopic(book, domain.c_str(), discardsName);
    if (discards || reader->PeekError() != 0) return discards;
    if (!reader->MakeNamedTopic(book, discardsName, discardsName, "", domain.c_str())) {
        topicError(reader.Ptr(), "", "");
        return discards;
    }
    return reader->ReadNamedTopic(book, domain.c_str(), discardsName);
}
