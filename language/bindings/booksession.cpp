// Module "CBOOKSESSION": the integrated environment's window over one open book, CBookSession:
// its book and start topic, its windows, search results and drags that ended outside every
// window.
#include <utility>

#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/session/booksession.h"

using namespace binding;

namespace {

using BookSessionBind = Bind<CBookSession>;

bool bookSessionOnEvent(CBookSession& session, CEvent* event) {
    return Deliverable(event) && session.OnEvent(event);
}

const aSlot kBookSessionSlots[] = {
    BookSessionBind::Make<&NewPlacedWindow<CBookSession, 0, CReceiver*, const char*>>(),
    BookSessionBind::Ima(),
    BookSessionBind::IAm(),
    BookSessionBind::Isa(),
    BookSessionBind::Fn<&CBookSession::SetBook>("SetBook"),
    BookSessionBind::Fn<&CBookSession::SetTopicName>("SetTopicName"),
    BookSessionBind::Via<&OpenWindow>("Open"),
    BookSessionBind::Fn<&CBookSession::Close>("Close"),
    BookSessionBind::Fn<&CBookSession::ShowFinds>("ShowFinds"),
    BookSessionBind::Via<&bookSessionOnEvent>("OnEvent"),
    BookSessionBind::Fn<&CBookSession::EndDrag>("EndDrag"),
};

}  // namespace

const aTable kBookSessionTable = BookSessionBind::Table(kBookSessionSlots);
