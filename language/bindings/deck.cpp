// Modules "CANIMATIONWINDOW", "CBASICWINDOW" and "CDECK": a window that draws frames on a
// timer, CAnimationWindow, a static window of aligned lines, CBasicWindow, and a window that
// shows one of its child windows, CDeck. Made and opened as every window is (windowguards.h).
#include "window/system/controls/deck.h"
#include "language/bindings/eventguards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/system/windows/picture.h"
#include "window/system/windows/simple.h"

using namespace binding;

namespace {

using AnimationBind = Bind<CAnimationWindow>;
using BasicBind = Bind<CBasicWindow>;
using DeckBind = Bind<CDeck>;

bool animationOnEvent(CAnimationWindow& window, CEvent* event) {
    return Deliverable(event) && window.OnEvent(event);
}

const aSlot kAnimationSlots[] = {
    AnimationBind::Make<&NewWindowOf<CAnimationWindow, CReceiver*>>(),
    AnimationBind::Make<&NewPlacedWindow<CAnimationWindow, 0, CReceiver*, const char*>>(),
    AnimationBind::Ima(),
    AnimationBind::IAm(),
    AnimationBind::Isa(),
    AnimationBind::Via<&OpenWindow>("Open"),
    AnimationBind::Fn<&CAnimationWindow::Close>("Close"),
    AnimationBind::Via<&animationOnEvent>("OnEvent"),
};

const aSlot kBasicSlots[] = {
    BasicBind::Make<&NewPlacedWindow<CBasicWindow, 0, CReceiver*, const char*>>(),
    BasicBind::Ima(),
    BasicBind::IAm(),
    BasicBind::Isa(),
    BasicBind::Fn<&CBasicWindow::SetAlignment>("SetAlignment"),
    BasicBind::Fn<&CBasicWindow::SetText>("SetText"),
    BasicBind::Fn<&CBasicWindow::GetSize>("GetSize"),
    BasicBind::Fn<&CBasicWindow::GetMinSize>("GetMinSize"),
};

const aSlot kDeckSlots[] = {
    DeckBind::Make<&NewWindowOf<CDeck, CReceiver*>>(),
    DeckBind::Make<&NewPlacedWindow<CDeck, WDW_CHILD, CReceiver*>>(),
    DeckBind::Ima(),
    DeckBind::IAm(),
    DeckBind::Isa(),
    DeckBind::Via<&OpenWindow>("Open"),
    DeckBind::Fn<Pick<void(int32_t)>(&CDeck::SelectedIndex)>("SelectedIndex"),
    DeckBind::Fn<Pick<int32_t() const>(&CDeck::SelectedIndex)>("SelectedIndex"),
};

}  // namespace

const aTable kAnimationWindowTable = AnimationBind::Table(kAnimationSlots);
const aTable kBasicWindowTable = BasicBind::Table(kBasicSlots);
const aTable kDeckTable = DeckBind::Table(kDeckSlots);
