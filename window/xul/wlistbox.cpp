// List boxes, list items and the popup button.
#include "window/xul/wlistbox.h"

#include <algorithm>

#include "base/core/block.h"
#include "window/system/events/codes.h"
#include "window/system/events/system.h"
#include "window/system/graphics/keys.h"
#include "window/system/graphics/metrics.h"
#include "window/xul/formwind.h"

namespace {

// Lays out list items in equal cells, scrolls and selects among them, and draws the arrow button
// of a menu list. SetMinSize counts the items and measures the cell, SetSize turns the room given
// into rows and columns, and paintItems places the items from first on and then fits the scroll
// bar, so the three must run in that order. A scroll event changes first and asks for a repaint,
// which does the moving. Items handle presses and arrow keys themselves and report the choice to
// the box through ItemChosen.
constexpr int32_t kDefaultCell = 20;
constexpr uint32_t kHighlightText = 0x8000000E;
constexpr uint32_t kHighlight = 0x8000000D;

// Visits the child widgets that take a cell (their "hidden" is not "true"), numbered from 0,
// until visit answers false.
template <class Visit>
void eachItem(CWidget* box, Visit visit) {
    int32_t k = 0;
    // A hidden child answers true before k is raised, so the walk goes on and no number is lost:
    // with the second of three children hidden, the others get 0 and 1.
    box->eachChild([&](CWidget* child) { return child->Hidden() || visit(child, k++); });
}

}  // namespace

// ---- list box ----

CWListBox::CWListBox(CWindow* window, const char* tag)
    : CWBox(window, tag, btVertical), selection(new CNodeList) {
    SetTypeCode(kType);
}

CWListBox::~CWListBox() {
    dropBar(hScroll);
    dropBar(vScroll);
}

void CWListBox::dropBar(TPtr<CWScrollBar>& bar) {
    if (!bar) return;
    if (bar->IsOpen()) bar->Close();
    // A bar that comes and goes must not pile up among the form window's children.
    if (CReceiver* parent = bar->Parent()) parent->RemoveChild(TPtr<CReceiver>(bar.Ptr()));
    // The parameter is a reference to the member, so hScroll or vScroll itself becomes null and
    // placeBar makes a new bar when one is needed again.
    bar = nullptr;
}

void CWListBox::HideScrollers() {
    if (hScroll && hScroll->IsOpen()) {
        dropBar(hScroll);
    } else if (vScroll && vScroll->IsOpen()) {
        dropBar(vScroll);
    }
    CWBox::HideScrollers();
}

int32_t CWListBox::defaultNumber(const char* name) {
    const std::optional<std::string> value = getDefault(name);
    return value ? StrToLong(value->c_str()) : 0;
}

int32_t CWListBox::getRowsAttribute() {
    // The element's own "rows" is taken even when it is empty; the preference must be non-empty to
    // count.
    if (const char* mine = own("rows")) return StrToShort(mine);
    const std::optional<std::string> value = getDefault("rows");
    if (value && !value->empty()) return StrToShort(value->c_str());
    return 1;
}

int32_t CWListBox::SetMinSize() {
    // The base class goes first: the minimum along the list is replaced below, or, when "rows" is
    // not positive, is used to work out the number of rows.
    const int32_t flex = CWBox::SetMinSize();
    rowsH = rowsV = getRowsAttribute();
    count = 0;
    // Afresh each time: cells shrink with their items.
    itemWide = itemHigh = 0;
    eachItem(this, [&](CWidget* child, int32_t) {
        itemWide = std::max(itemWide, child->GetMinWide());
        itemHigh = std::max(itemHigh, child->GetMinHigh());
        ++count;
        return true;
    });
    if (itemWide <= 0) itemWide = defaultNumber("minitemwidth");
    if (itemWide <= 0) itemWide = kDefaultCell;
    if (itemHigh <= 0) itemHigh = defaultNumber("minitemheight");
    // From here on both cell sizes are positive, which the divisions below rely on.
    if (itemHigh <= 0) itemHigh = kDefaultCell;
    TPtr<CMetrics> metrics = new CMetrics;
    if (vertical()) {
        if (rowsV > 0) {
            // Five rows of 20 make 100. With "rows" at 0 and a minimum height of 90 the other
            // branch gives 90 / 20 = 4 rows.
            minHigh = clampLength(int64_t(rowsV) * itemHigh);
        } else {
            rowsV = minHigh / itemHigh;
        }
        // The scroll bar's room is asked for whether or not a bar will show, as the final height
        // is not known yet.
        minWide = clampLength(int64_t(itemWide) + metrics->SzYHScrollBar());
    } else {
        if (rowsH > 0) {
            minWide = clampLength(int64_t(rowsH) * itemWide);
        } else {
            rowsH = minWide / itemWide;
        }
        minHigh = clampLength(int64_t(itemHigh) + metrics->SzXHScrollBar());
    }
    return flex;
}

void CWListBox::SetSize(int32_t w, int32_t h) {
    CWBox::SetSize(w, h);
    // Cells are measured by SetMinSize; before it, one pixel each.
    columns = std::max(rowsH, wide / std::max(itemWide, 1));
    // A part of a cell does not count: a height of 110 with cells of 20 gives 5 rows. A larger
    // rowsV wins, even if that many do not fit.
    rows = std::max(rowsV, high / std::max(itemHigh, 1));
}

void CWListBox::placeBar(TPtr<CWScrollBar>& bar, uint32_t attributes, int32_t shown) {
    if (count <= shown) {
        dropBar(bar);
        return;
    }
    if (!bar) {
        bar = new CWScrollBar(window, GetRect(), attributes, this);
        bar->Open();
    } else {
        bar->Move(GetRect());
    }
    // Runs at every paint that keeps a bar, so a changed count, size or first item reaches a bar
    // that is already open.
    bar->SetInfo(count, shown, first);
}

void CWListBox::paintItems(TPtr<CCanvas> canvas) {
    const int32_t shown = vertical() ? rows : columns;
    // With first 3 and 5 cells shown, items 3 to 7 are painted; item 5 goes to cell 2, which is 40
    // pixels down for cells 20 high. The sum is 64 bits wide so that a large first cannot overflow
    // it.
    const int64_t end = int64_t(first) + shown;
    eachItem(this, [&](CWidget* child, int32_t k) {
        if (k >= end) return false;
        if (k < first) return true;
        const int64_t cell = int64_t(k - first) * (vertical() ? itemHigh : itemWide);
        if (vertical()) {
            child->Place(child->Left(), clampLength(top + cell), child->Wide(), child->High());
        } else {
            child->Place(clampLength(left + cell), child->Top(), child->Wide(), child->High());
        }
        // The item's own children follow it to its cell, for painting and for hit tests.
        child->SetSize(child->Wide(), child->High());
        child->paint(canvas);
        return true;
    });
    if (vertical()) {
        placeBar(vScroll, WDW_VSCROLL, shown);
    } else {
        placeBar(hScroll, WDW_HSCROLL, shown);
    }
}

bool CWListBox::paint(TPtr<CCanvas> canvas) {
    if (hidden) {
        // The bar is a child of another receiver and is opened on its own, so it would stay open
        // if a hidden list merely skipped its painting.
        dropBar(vertical() ? vScroll : hScroll);
        return true;
    }
    canvas->PushStyles();
    drawEdge(canvas, 0);
    paintItems(canvas);
    // CWidget's painting is called directly, passing over CWBox, because paintItems has already
    // painted the children in their cells.
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

TPtr<CWidget> CWListBox::inBounds(TPtr<CPoint> point) {
    if (hidden || !point || !GetRect()->InBounds(point)) return TPtr<CWidget>();
    // The same range as in paintItems. Items outside it were not placed by the last paint and may
    // still hold an old position, so they must not be hit.
    const int64_t end = int64_t(first) + (vertical() ? rows : columns);
    TPtr<CWidget> found;
    eachItem(this, [&](CWidget* child, int32_t i) {
        if (i >= end) return false;
        if (i < first) return true;
        found = child->inBounds(point);
        // Counted from 1 over the items that take a cell, scrolled-off ones included: with first
        // 3, a hit on the second item shown gives 5. A miss leaves the last value.
        if (found) hitIndex = i + 1;
        return !found;
    });
    // A point inside the box but on no item belongs to the box itself.
    return found ? found : TPtr<CWidget>(this);
}

void CWListBox::ItemChosen(CElement* item) {
    changed = 1;
    selectedElement = item;
    // The list is replaced, not emptied, so a holder of the one GetSelection gave out earlier sees
    // no change in it.
    selection = new CNodeList;
}

void CWListBox::onLMBDown(CMouseEvent* event) {
    CWidget::onLMBDown(event);
    // A press on the box's own empty area is not in the bubbling phase, so it leaves the selection
    // alone.
    if (event->EventPhase() != phaseBubbling) return;
    TPtr<CNode> target = event->Target();
    if (!target || target->NodeType() != ELEMENT_NODE) return;
    // The target may be an element inside an item, not the item itself.
    selectedElement = static_cast<CElement*>(target.Ptr());
    window->Invalidate(GetRect(), true);
}

void CWListBox::scrollTo(CDOMEvent* event, const TPtr<CWScrollBar>& bar) {
    // The bar holds the whole position; the event's detail only its low 16 bits.
    first = bar ? bar->GetPosition() : static_cast<CUIEvent*>(event)->Detail() & 0xFFFF;
    // The items are moved to their new cells by the repaint, not here.
    window->Invalidate(GetRect(), true);
}

void CWListBox::onHScroll(CDOMEvent* event) { scrollTo(event, hScroll); }

void CWListBox::onVScroll(CDOMEvent* event) { scrollTo(event, vScroll); }

// ---- list item ----

CWListItem::CWListItem(CWindow* window, const char* tag) : CWButton(window, tag) {
    SetTypeCode(kType);
}

void CWListItem::Select(bool select) {
    if (select) {
        if (CFormWindow* form = FormWindow()) form->SetKeyFocus(this);
    }
    CWidget::Select(select);
}

void CWListItem::onLMBDown(CMouseEvent* event) {
    CWidget::onLMBDown(event);
    CNode* parent = ParentPtr();
    if (parent) {
        // This item is among the children walked, so it is deselected too; Select(true) has to
        // come after the loop.
        for (CNode* sibling = parent->FirstChildPtr(); sibling;
             sibling = sibling->NextSiblingPtr()) {
            if (sibling->Isa(iWListItem)) static_cast<CWListItem*>(sibling)->Select(false);
        }
    }
    Select(true);
    if (parent && parent->Isa(iWListBox)) static_cast<CWListBox*>(parent)->ItemChosen(this);
}

void CWListItem::onKeyDown(CDOMEvent* event) { onCmdKey(event); }

void CWListItem::onCmdKey(CDOMEvent* event) {
    if (!event->Isa(iKeyboardEvent)) return;
    const std::string key = static_cast<CKeyboardEvent*>(event)->KeyIdentifier().value_or("");
    if (key.empty()) return;
    const uint8_t command = uint8_t(key[0]);
    if (command == CKey::TranslateCmdKey(WDE_UP)) moveSelection(false);
    if (command == CKey::TranslateCmdKey(WDE_DOWN)) moveSelection(true);
}

void CWListItem::moveSelection(bool forward) {
    CNode* next = forward ? NextSiblingPtr() : PreviousSiblingPtr();
    // Text and other nodes that are no widgets may stand between the items and are passed over.
    while (next && !next->Isa(iWidget))
        next = forward ? next->NextSiblingPtr() : next->PreviousSiblingPtr();
    // At either end of the list the present selection stays.
    if (!next) return;
    auto* sibling = static_cast<CWidget*>(next);
    // The old item is deselected first; a list item that becomes selected then takes the key
    // focus.
    Select(false);
    sibling->Select(true);
    CNode* parent = ParentPtr();
    if (parent && parent->Isa(iWListBox)) {
        auto* box = static_cast<CWListBox*>(parent);
        box->ItemChosen(sibling);
        window->Invalidate(box->GetRect(), true);
    }
}

bool CWListItem::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    if (HasChildNodes()) return CWButton::paint(canvas);
    canvas->PushStyles();
    drawEdge(canvas, getEdgeAttribute());
    align = getAlignAttribute();
    const std::string label = getLabelAttribute();
    if (label.empty()) {
        canvas->PopStyles();
        return true;
    }
    if (font) canvas->SetFont(font);
    // Measured after SetFont, as the width decides where the label starts.
    const int64_t w = canvas->GetTextWide(label.c_str());
    int64_t x = left;
    if (align & alignCenter) {
        // With left 10, a paint rectangle 100 wide and a label of 40, a centred label starts at 40
        // and a right-aligned one at 70.
        x = left + (int64_t(paintRect->Wide()) - w) / 2;
    } else if (align & alignRight) {
        x = left + int64_t(paintRect->Wide()) - w;
    }
    // Set after the edge is drawn, so the highlight colours do not touch it.
    if (selected) {
        canvas->SetForeColor(kHighlightText);
        canvas->SetBackColor(kHighlight);
    }
    showText(canvas, clampLength(x), top, label.c_str());
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

// ---- popup button ----

CWPopupButton::CWPopupButton(CWindow* window, const char* tag) : CWButton(window, tag) {
    SetTypeCode(kType);
}

bool CWPopupButton::paint(TPtr<CCanvas> canvas) {
    if (hidden) return true;
    canvas->PushStyles();
    // Worked out afresh at each paint, so the edge follows the button's present state.
    edge = StateEdge(kind, state);
    drawEdge(canvas, edge);
    const int32_t cx = clampLength(int64_t(left) + wide / 2);
    const int32_t cy = clampLength(int64_t(top) + high / 2);
    // A block of exactly the three corners.
    TPtr<CBlock> corners = new CBlock;
    corners->Alloc(3 * 8);
    corners->Lock();
    // For a button at left 100 and 20 wide, cx is 110: the upper corners lie at 106 and 114 and
    // the tip at 110.
    corners->PutPoint(0, cx - 4, cy - 4);
    corners->PutPoint(1, cx + 4, cy - 4);
    corners->PutPoint(2, cx, cy + 3);
    corners->Unlock();
    // With both colours equal the triangle comes out in one colour, outline and filling alike.
    canvas->SetBackColor(canvas->GetForeColor());
    canvas->Polygon(corners, 3, fillSolid);
    const bool painted = CWidget::paint(canvas);
    canvas->PopStyles();
    return painted;
}

void CWPopupButton::onLMBUp(CMouseEvent*) { release(); }
