// Module "CBOOKSESSIONTREEWINDOW": a book's table of contents in a tree window of a book
// session, CBookSessionTreeWindow. Its tree is a topic of a book: without one it is none, and a
// topic is expanded only from a book.
#include <utility>

#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/topicguards.h"
#include "language/bindings/windowguards.h"
#include "window/session/booksessiontreewind.h"

using namespace binding;

namespace {

using SessionTreeBind = Bind<CBookSessionTreeWindow>;

CBookSessionTreeWindow* newSessionTreeWindow(CReceiver* parent, TPtr<CRect> place,
                                             uint32_t attributes, TPtr<CTopic> root,
                                             const char* name) {
    if (!root || !root->GetBook()) return nullptr;
    return NewPlacedWindow<CBookSessionTreeWindow, 0>(parent, std::move(place), attributes,
                                                      std::move(root), name);
}

bool sessionTreeExpandTopic(CBookSessionTreeWindow& window, CTopic* topic, TPtr<CBook> book,
                            uint32_t kind) {
    if (!topic || !TopicBooksClear(*topic, book)) return false;
    return window.ExpandTopic(topic, std::move(book), kind);
}

bool sessionTreeOnEvent(CBookSessionTreeWindow& window, CEvent* event) {
    return Deliverable(event) && window.OnEvent(event);
}

const aSlot kSessionTreeSlots[] = {
    SessionTreeBind::Make<&newSessionTreeWindow>(),
    SessionTreeBind::Ima(),
    SessionTreeBind::IAm(),
    SessionTreeBind::Isa(),
    SessionTreeBind::Via<&OpenWindow>("Open"),
    SessionTreeBind::Fn<&CBookSessionTreeWindow::Close>("Close"),
    SessionTreeBind::Fn<&CBookSessionTreeWindow::SetQuitOnClose>("SetQuitOnClose"),
    SessionTreeBind::Via<&sessionTreeExpandTopic>("ExpandTopic"),
    SessionTreeBind::Via<&sessionTreeOnEvent>("OnEvent"),
};

}  // namespace

const aTable kBookSessionTreeWindowTable = SessionTreeBind::Table(kSessionTreeSlots);
