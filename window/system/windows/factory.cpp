// The windows scripts build by kind. Kinds whose classes are not in this build, and numbers
// that name no kind (scripts pass any), give an empty handle.
#include "window/editing/editwin.h"
#include "window/editing/treewind.h"
#include "window/system/controls/checkbox.h"
#include "window/system/controls/control.h"
#include "window/system/windows/picture.h"
#include "window/system/windows/simple.h"
#include "window/system/windows/window.h"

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
        default: return TPtr<CWindow>();
    }
}
