// Module "CBOOKSESSIONTEXTWINDOW": the body of one topic in a text window of a book session,
// CBookSessionTextWindow. It shows a topic: without one it is none.
#include <utility>

#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/session/booksessiontextwind.h"

using namespace binding;

namespace {

using SessionTextBind = Bind<CBookSessionTextWindow>;

// Builds the window from the script's arguments, or gives back a null pointer when the topic
// handle is empty.
CBookSessionTextWindow* newSessionTextWindow(CReceiver* parent, TPtr<CRect> place,
                                             uint32_t attributes, TPtr<CTopic> topic,
                                             const char* name) {
    // This test comes before any window is made, so a refusal leaves nothing to undo.
    if (!topic) return nullptr;
    // The rectangle and topic handles are moved on, so neither may be used after this call.
    return NewPlacedWindow<CBookSessionTextWindow, 0>(parent, std::move(place), attributes,
                                                      std::move(topic), name);
}

// Deliverable decides first; an event it refuses gives false and never reaches the window.
bool sessionTextOnEvent(CBookSessionTextWindow& window, CEvent* event) {
    return Deliverable(event) && window.OnEvent(event);
}

// Open and OnEvent go through guards, while GetTopic and Close call the member directly.
const aSlot kSessionTextSlots[] = {
    SessionTextBind::Make<&newSessionTextWindow>(),
    SessionTextBind::Ima(),
    SessionTextBind::IAm(),
    SessionTextBind::Isa(),
    SessionTextBind::Fn<&CBookSessionTextWindow::GetTopic>("GetTopic"),
    SessionTextBind::Via<&OpenWindow>("Open"),
    SessionTextBind::Fn<&CBookSessionTextWindow::Close>("Close"),
    SessionTextBind::Via<&sessionTextOnEvent>("OnEvent"),
};

}  // namespace

// The constructor row refuses a missing topic, so a script cannot get a window without one through
// this table.
const aTable kBookSessionTextWindowTable = SessionTextBind::Table(kSessionTextSlots);
