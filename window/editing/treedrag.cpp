// The tree window in the application's drag and drop: no drag over it is taken yet.
#include "window/editing/treewind.h"

bool CTreeWindow::Dragging(TPtr<CDragInfo> info, DragState state) {
    return CWindow::Dragging(info, state);
}

bool CTreeWindow::dragEnterItem(TPtr<CDragInfo>, TPtr<CPoint>) { return false; }

bool CTreeWindow::dragLeaveItem(TPtr<CDragInfo>) { return true; }

bool CTreeWindow::dragEnd(TPtr<CDragInfo>, TPtr<CPoint>) { return false; }
