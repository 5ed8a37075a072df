// The tree window's label editing and long-label tips: no editor and no tip is ever opened
// here yet, so ending either only forgets it.
#include "window/editing/treewind.h"

void CTreeWindow::EditLabel(TPtr<CTree> node) { BeginLabelEdit(node); }

void CTreeWindow::BeginLabelEdit(TPtr<CTree>) {}

void CTreeWindow::EndLabelEdit() {
    lineEdit = nullptr;
    editNode = nullptr;
}

void CTreeWindow::showLongLabel() {}

void CTreeWindow::hideLongLabel() {
    if (labelWindow) labelWindow->Close();
    labelWindow = nullptr;
}

bool CTreeWindow::onLabelTimer(CEvent*) { return true; }
