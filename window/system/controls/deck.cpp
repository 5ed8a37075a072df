/*
 * Lays windows over one another and keeps one of them visible. The selected index ties the two
 * steps together: Open lays out and shows by it, and SelectedIndex swaps windows when it changes.
 */
#include "window/system/controls/deck.h"

namespace {

// Scripts may put other receivers under a deck: only windows are stacked, shown and hidden.
CWindow* deckChild(CItem* item) {
    return item->Isa(iWindow) ? static_cast<CWindow*>(item) : nullptr;
}

}  // namespace

CDeck::CDeck(CReceiver* parent) : CWindow(parent) { SetTypeCode(kType); }

CDeck::CDeck(CReceiver* parent, TPtr<CRect> place, uint32_t attributes)
    : CWindow(parent, place, attributes | WDW_CHILD, "") {
    SetTypeCode(kType);
}

bool CDeck::Open() {
    TPtr<CRect> area = GetRect();
    area->SetLeft(0);
    area->SetTop(0);
    int32_t index = 0;
    // The index also counts children that are not windows, as childAt does, so both mean the same
    // child.
    for (CItem* item = HeadRaw(); item; item = item->NextRaw(), ++index) {
        CWindow* child = deckChild(item);
        if (!child) continue;
        child->SetSize(area);
        child->SetAttributes(child->GetAttributes() | WDW_CHILD);
        if (index == selected_)
            child->Show();
        else
            child->Hide();
    }
    return CWindow::Open();
}

void CDeck::SelectedIndex(int32_t index) {
    const int32_t count = CList::Number();
    // With three children, 3 becomes 0 and -1 becomes 2. Without children the result is 0 or -1,
    // and childAt answers null for both.
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    if (IsOpen() && index != selected_) {
        if (CWindow* shown = childAt(selected_)) shown->Hide();
        if (CWindow* chosen = childAt(index)) chosen->Show();
    }
    selected_ = index;
}

CWindow* CDeck::childAt(int32_t index) const {
    if (index < 0) return nullptr;
    CItem* item = HeadRaw();
    for (int32_t i = 0; item && i < index; ++i) item = item->NextRaw();
    return item ? deckChild(item) : nullptr;
}
