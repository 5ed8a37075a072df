// The windows scripts build by kind. Kinds whose classes are not in this build, and numbers
// that name no kind (scripts pass any), give an empty handle.
#include <array>
#include <cstddef>

#include "base/core/assert.h"
#include "window/editing/editwin.h"
#include "window/editing/treewind.h"
#include "window/system/controls/checkbox.h"
#include "window/system/controls/control.h"
#include "window/system/windows/picture.h"
#include "window/system/windows/simple.h"
#include "window/system/windows/window.h"

namespace {

struct AddedWindowKind {
    uint32_t kind;
    CWindow::Maker maker;
};

// A handful at most. Plain data, set before any code runs: the folders add their kinds from
// load-time start functions, in whatever order the loader runs those.
struct AddedWindowKinds {
    std::array<AddedWindowKind, 4> kinds;
    size_t count;
};
constinit AddedWindowKinds addedWindows{};

CWindow::Maker addedMaker(uint32_t kind) {
    for (size_t i = 0; i < addedWindows.count; ++i) {
        if (addedWindows.kinds[i].kind == kind) return addedWindows.kinds[i].maker;
    }
    return nullptr;
}

}  // namespace

void CWindow::AddKind(uint32_t kind, Maker maker) {
    TL_ASSERT(maker);
    TL_ASSERT(!addedMaker(kind));
    TL_ASSERT(addedWindows.count < addedWindows.kinds.size());
    addedWindows.kinds[addedWindows.count++] = {kind, maker};
}

TPtr<CWindow> CWindow::NewWindow(CReceiver* parent, uint32_t kind, TPtr<CRect> place,
                                 uint32_t attributes, const char* title) {
    // A child window needs its parent as it is made, and every kind but the tree window is one:
    // scripts may ask for one without.
    if (!parent && (kind != wkTreeWindow || (attributes & WDW_CHILD))) return TPtr<CWindow>();
    switch (kind) {
        case wkButton: return new CButton(parent, place, attributes, title);
        case wkCheckBox: return new CCheckBox(parent, place, attributes, title, "");
        case wkGroupBox: return new CGroupBox(parent, place, attributes, title, "link");
        case wkRadioButton: return new CRadioButton(parent, place, attributes, title, "");
        case wkImageWindow: return new CImageWindow(parent, place, attributes, title);
        case wkStaticWindow: return new CStaticWindow(parent, place, attributes, title);
        case wkEditWindow: return new CEditWindow(parent, place, attributes, title);
        case wkTreeWindow: return new CTreeWindow(parent, place, attributes, title);
        default: break;
    }
    const Maker maker = addedMaker(kind);
    return maker ? maker(parent, place, attributes, title) : TPtr<CWindow>();
}
