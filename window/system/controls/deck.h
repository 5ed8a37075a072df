// CDeck: a plain child window that stacks its children on its own client area and shows one
// of them, chosen by its 0-based index in the child list; children that are not windows are
// left alone.
#pragma once
#include <cstdint>

#include "base/core/ptr.h"
#include "window/system/typecodes.h"
#include "window/system/windows/window.h"

class CDeck : public CWindow {
    TL_TYPE(Deck, CWindow)
public:
    explicit CDeck(CReceiver* parent);
    CDeck(CReceiver* parent, TPtr<CRect> place, uint32_t attributes);

    // Sizes every child to the deck, shows the selected one and hides the others.
    bool Open() override;

    // An index at or past the number of children selects the first, a negative one the last.
    // On an open deck only a change of index hides and shows; a closed deck shows it on Open.
    void SelectedIndex(int32_t index);
    int32_t SelectedIndex() const { return selected_; }

private:
    // The child at the 0-based index; null when there is none.
    CWindow* childAt(int32_t index) const;

    int32_t selected_ = 0;
};
