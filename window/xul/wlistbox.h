// CWListBox ("xul:listbox"): shows its items in a column (vertical, the default) or a row of
// equal cells, as large as the largest item (20 x 20, or the preferences' "minitemwidth" and
// "minitemheight", when the items ask for nothing); "rows" (else the preference, else 1) items
// make its natural size. When the items do not fit it shows a scroll bar, whose position is the
// first item shown; a press on an item makes the element pressed its selection. Items whose
// "hidden" is "true" take no cell.
//
// CWListItem ("xul:listitem"): a button that selects itself when pressed (deselecting its
// sibling items) and takes the key focus; a selected item draws its label in the highlight
// colours. The up and down command keys move the selection to the item before or after it.
//
// CWPopupButton ("xul:popupbutton"): the small arrow button of a menu list: a triangle 9 pixels
// wide and 8 high pointing down, in the button's edge; its release sends no command.
#pragma once
#include <cstdint>

#include "base/dom/nodelist.h"
#include "window/xul/wbutton.h"
#include "window/xul/wscroll.h"
#include "window/xul/xulcodes.h"

class CWListBox : public CWBox {
    TL_TYPE(WListBox, CWBox)
public:
    CWListBox(CWindow* window, const char* tag);
    // Closes a scroll bar that is open.
    ~CWListBox() override;

    void HideScrollers() override;
    // Measures the cells afresh from the items shown.
    int32_t SetMinSize() override;
    void SetSize(int32_t wide, int32_t high) override;
    bool paint(TPtr<CCanvas> canvas) override;
    TPtr<CWidget> inBounds(TPtr<CPoint> point) override;
    void onLMBDown(CMouseEvent* event) override;
    // The scroll bar's position becomes the first item shown.
    void onHScroll(CDOMEvent* event) override;
    void onVScroll(CDOMEvent* event) override;

    // The state the scripts read.
    virtual int32_t GetChanged() { return changed; }
    virtual int32_t GetHitIndex() { return hitIndex; }
    virtual TPtr<CElement> GetSelected() { return selectedElement; }
    virtual TPtr<CNodeList> GetSelection() { return selection; }

    // "rows", else the preferences' default, else 1.
    int32_t getRowsAttribute();
    // An item of the box was pressed or chosen by key.
    void ItemChosen(CElement* item);

    int32_t GetFirst() const { return first; }
    int32_t GetCount() const { return count; }
    int32_t GetRows() const { return rows; }
    int32_t GetColumns() const { return columns; }
    int32_t GetItemWide() const { return itemWide; }
    int32_t GetItemHigh() const { return itemHigh; }
    TPtr<CWScrollBar> GetVScroll() const { return vScroll; }
    TPtr<CWScrollBar> GetHScroll() const { return hScroll; }

private:
    bool vertical() const { return boxType == btVertical; }
    // Places the items shown in their cells, lays each out there and paints it; then shows,
    // moves or drops the scroll bar.
    void paintItems(TPtr<CCanvas> canvas);
    void placeBar(TPtr<CWScrollBar>& bar, uint32_t attributes, int32_t shown);
    void dropBar(TPtr<CWScrollBar>& bar);
    // A preference of the listbox element as a number; 0 when it has none.
    int32_t defaultNumber(const char* name);
    void scrollTo(CDOMEvent* event, const TPtr<CWScrollBar>& bar);

    int32_t changed = 0;
    int32_t hitIndex = 0;
    TPtr<CElement> selectedElement;
    TPtr<CNodeList> selection;
    TPtr<CWScrollBar> vScroll;
    TPtr<CWScrollBar> hScroll;
    int32_t count = 0;
    int32_t first = 0;
    int32_t columns = 0;
    int32_t rowsH = 0;
    int32_t itemWide = 0;
    int32_t rows = 0;
    int32_t rowsV = 0;
    int32_t itemHigh = 0;
};

class CWListItem : public CWButton {
    TL_TYPE(WListItem, CWButton)
public:
    CWListItem(CWindow* window, const char* tag);

    // Selecting gives the item the key focus.
    void Select(bool select) override;
    bool paint(TPtr<CCanvas> canvas) override;
    // The up and down command keys move the selection to the neighbouring item.
    void onKeyDown(CDOMEvent* event) override;
    void onCmdKey(CDOMEvent* event) override;
    // Selects the item alone among its siblings; no pressed state.
    void onLMBDown(CMouseEvent* event) override;

protected:
    EdgeStyle drawnEdge() override { return edge; }

private:
    // Moves the selection to the nearest widget sibling before or after; nothing without one.
    void moveSelection(bool forward);
};

class CWPopupButton : public CWButton {
    TL_TYPE(WPopupButton, CWButton)
public:
    CWPopupButton(CWindow* window, const char* tag);

    bool paint(TPtr<CCanvas> canvas) override;
    // Leaves the pressed state; no command, and the mouse stays with it.
    void onLMBUp(CMouseEvent* event) override;
};
