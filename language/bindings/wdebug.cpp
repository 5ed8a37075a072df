// Module "CWDEBUG": the small window that shows one widget's properties, CWDebug. It describes a
// widget: without one it is none, as it is without the application or, for a child window,
// without a parent.
#include <utility>

#include "language/bindings/modules.h"
#include "language/bindings/table.h"
#include "language/bindings/windowguards.h"
#include "window/xul/wdebug.h"

using namespace binding;

namespace {

using WDebugBind = Bind<CWDebug>;

CWDebug* newWDebug(CReceiver* parent, TPtr<CRect> place, uint32_t attributes, const char* title,
                   CWidget* widget) {
    if (!widget) return nullptr;
    return NewPlacedWindow<CWDebug, 0>(parent, std::move(place), attributes, title, widget);
}

const aSlot kWDebugSlots[] = {
    WDebugBind::Make<&newWDebug>(),
    WDebugBind::Ima(),
    WDebugBind::IAm(),
    WDebugBind::Isa(),
};

}  // namespace

const aTable kWDebugTable = WDebugBind::Table(kWDebugSlots);
