// The tree window's state, its rows, the vertical metrics and scrolling, opening and closing
// nodes, and opening and closing the window.
#include "window/editing/treewind.h"

#include <algorithm>

#include "base/core/assert.h"
#include "base/core/syslog.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/droptarget.h"

namespace {

// The letters whose mean width is the window's character width.
constexpr const char* treeAlphabet = "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz";

}  // namespace

CTreeWindow::CTreeWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                         const char* title)
    : CWindow(parent, place, attributes | WDW_VSCROLL, title) {
    construct();
}

CTreeWindow::CTreeWindow(CReceiver* parent, TPtr<CRect> place, uint32_t attributes,
                         TPtr<CTree> root, const char* title)
    : CWindow(parent, place, attributes | WDW_VSCROLL, title) {
    // first and topNode stay null here. onSize sets first, and the first paint with a known row
    // height places the top row if it is still missing.
    construct();
    theTree = root;
    selection = root;
}

void CTreeWindow::construct() {
    SetTypeCode(kType);
    SetColors(new CColor(0x80000008u), new CColor(0x80000005u), false);
    markFore = new CColor(0x8000000Eu);
    markBack = new CColor(0x8000000Du);
    // Without a system object wheelLines keeps its default of 6.
    if (CSystem* system = CSystem::GetInstance()) wheelLines = int16_t(system->WheelScroll());
}

// A window destroyed while open leaves no label timer behind to post to it.
CTreeWindow::~CTreeWindow() { stopLabelTimer(); }

void CTreeWindow::Flush() {
    if (theTree) theTree->Flush();
}

// ---- the tree ----

void CTreeWindow::SetTree(TPtr<CTree> tree) {
    TL_ASSERT_AS(tree, "_theTree");
    theTree = tree;
    selection = tree;
    first = nullptr;
    // Nodes of the old tree must not stay as the page position. The null makes the next paint call
    // adjustTop, which sets topNode and topRow for the new tree.
    topNode = nullptr;
    first = GetFirstVisible();
    numVisible = first ? NumberVisible() : 0;
    // Before the window exists and the row height is known there is no page size to set the bar
    // from; onSize does it later.
    if (GetWindowPtr() && delY) refreshBar(false);
}

// ---- rows ----

int32_t CTreeWindow::NumberVisible() {
    if (!theTree) return 0;
    if (theTree->IsVisible()) return theTree->NumberVisible();
    // A hidden root is shown for the length of the count, then hidden again, and its own row is
    // taken off: 7 rows with the root give 6. The flag must be restored before returning, since
    // painting and the row walks read it.
    theTree->SetVisible(true);
    const int32_t rows = theTree->NumberVisible();
    theTree->SetVisible(false);
    return rows - 1;
}

int32_t CTreeWindow::NumberVisible(TPtr<CTree> node) { return node ? node->NumberVisible() : 0; }

TPtr<CTree> CTreeWindow::GetFirstVisible() {
    if (!theTree) return TPtr<CTree>();
    return theTree->IsVisible() ? theTree : theTree->GetNextVisible();
}

// Rows are counted from the top row, so "on the page" is 0 to a page of rows.
TPtr<CTree> CTreeWindow::GetNextVisible(TPtr<CTree> node) {
    TL_ASSERT_AS(node, "_node");
    TPtr<CTree> next = node->GetNextVisible();
    if (!next || !topNode) return TPtr<CTree>();
    const int32_t row = next->WhereVisible(topNode);
    // Row pageRows() is the one cut by the lower edge. With clientHigh 110 and rows of 20 the page
    // holds 5, so rows 0 to 4 are whole and row 5 is still accepted.
    return row >= 0 && row <= pageRows() ? next : TPtr<CTree>();
}

// Stops at the last row when fewer than n follow, and returns node itself for n of 0 or less.
TPtr<CTree> CTreeWindow::GetNextVisible(TPtr<CTree> node, int32_t n) {
    TL_ASSERT_AS(node, "_node");
    for (; n > 0; --n) {
        TPtr<CTree> next = node->GetNextVisible();
        if (!next) break;
        node = next;
    }
    return node;
}

TPtr<CTree> CTreeWindow::GetPrevVisible(TPtr<CTree> node, int32_t n) {
    TL_ASSERT_AS(node, "_node");
    // The root has no row before it and answers null even for n = 0, so callers such as adjustTop
    // need a fallback.
    if (node->IsRoot()) return TPtr<CTree>();
    for (; n > 0; --n) {
        TPtr<CTree> prev = node->GetPrevVisible();
        // A hidden root can come up as the previous node; stopping before it keeps the result on a
        // real row.
        if (!prev || !prev->IsVisible()) break;
        node = prev;
    }
    return node;
}

// The last row found from the root down, not by stepping through every row: the rows of a
// closed node or a hidden one are never shown, and the root always shows its children.
TPtr<CTree> CTreeWindow::GetLastVisible(TPtr<CTree> node) {
    TL_ASSERT_AS(node, "_node");
    // The node passed in only leads to its root, and serves as the answer when no visible row is
    // found.
    CTree* last = node->GetRoot().Ptr();
    while (last->IsRoot() || last->IsOpen()) {
        CItem* child = last->TailRaw();
        // Children may be items that are not trees, so the type is checked before the cast.
        while (child && !(child->Isa(iTree) && static_cast<CTree*>(child)->IsVisible())) {
            child = child->PrevRaw();
        }
        if (!child) break;
        last = static_cast<CTree*>(child);
    }
    return last->IsVisible() ? TPtr<CTree>(last) : node;
}

TPtr<CTree> CTreeWindow::GetBtmVisible() {
    if (!topNode) return TPtr<CTree>();
    // topNode is itself the first row of the page, hence one step less than the page holds. A
    // short tree gives its last row.
    return GetNextVisible(topNode, pageRows() - 1);
}

// ---- metrics and scrolling ----

void CTreeWindow::calcSize(int16_t index) {
    TPtr<CFont> font = index < 0 ? GetFont() : renditions[index].GetFont();
    if (!font) font = GetFont();
    if (!font) return;
    // The alphabet string has 52 letters, so this is their mean width, rounded down.
    delX = font->GetTextWide(treeAlphabet, -1) / 52;
    delY = font->GetTextHigh();
    int32_t w = 0;
    int32_t h = 0;
    int32_t count = 0;
    imageMetrics(w, h, count);
    // Rows grow to hold the images: text 16 high with images 32 high gives rows of 32.
    if (imageList) delY = std::max(delY, h);
}

// The three horizontal values are accepted but not used; only the vertical bar is set.
void CTreeWindow::setScrolls(int32_t vPos, int32_t vMin, int32_t vMax, int32_t, int32_t, int32_t,
                             bool redraw) {
    // The page size is passed in 16 bits, so it is limited before the cast to keep it from
    // wrapping.
    SetScrollRange(WDW_VSCROLL, vMin, vMax, int16_t(std::min(pageRows(), 32767)), redraw);
    SetScrollPos(WDW_VSCROLL, vPos, redraw);
}

void CTreeWindow::refreshBar(bool redraw) {
    ShowVScroll(pageRows() < numVisible);
    // Bar positions are row numbers from 0, so the last one is numVisible - 1.
    setScrolls(topRow, 0, numVisible - 1, 0, 0, 0, redraw);
}

// Puts node n rows below the top, then moves the page up if it would run past the last row. With
// 10 rows to a page, rows 0 to 27, node at 25 and n = 5, the start is row 20. Only 7 rows follow
// it, so the top becomes 27 - 9 = 18 and the page ends on the last row.
void CTreeWindow::adjustTop(TPtr<CTree> node, int32_t n) {
    TL_ASSERT_AS(node, "_node");
    TL_ASSERT_AS(delY, "delY");
    TL_ASSERT_AS(first, "first");
    // A hidden root has no row: the page then starts at the first row under it.
    if (node == theTree) {
        topNode = GetFirstVisible();
        topRow = 0;
        return;
    }
    TPtr<CTree> start = n ? GetPrevVisible(node, n) : node;
    if (!start) start = node;
    const int32_t rows = pageRows();
    CTree* last = start.Ptr();
    int32_t steps = 0;
    for (; steps < rows - 1; ++steps) {
        CTree* next = last->GetNextVisible().Ptr();
        if (!next) break;
        last = next;
    }
    if (steps < rows - 1) {
        // A tree shorter than the page stops this walk at its first row. The null answer for a
        // root falls back to last.
        TPtr<CTree> top = GetPrevVisible(last, rows - 1);
        topNode = top ? top : TPtr<CTree>(last);
    } else {
        topNode = start;
    }
    topRow = std::max(0, topNode->WhereVisible(first));
}

void CTreeWindow::adjustScroll() {
    TL_ASSERT_AS(delY, "delY");
    // Everything is counted anew from the tree, because opening or closing a node changes both the
    // number of rows and possibly how many lie above topNode.
    numVisible = NumberVisible();
    topRow = topNode && first ? std::max(0, topNode->WhereVisible(first)) : 0;
    setScrolls(topRow, 0, numVisible - 1, 0, 0, 0, true);
}

void CTreeWindow::SetupForPaint() {
    TPtr<CTree> f = GetFirstVisible();
    if (first != f) first = f;
    numVisible = NumberVisible();
    setScrolls(-1, 0, numVisible - 1, 0, 0, 0, true);
}

// Brings node and the rows after it, lines in all counting its own, onto the page, or with centre
// puts it about half a page down. Without centre only topNode moves here; OpenNode follows with
// adjustScroll, which brings topRow and the bar into line.
void CTreeWindow::EnsureVisible(TPtr<CTree> node, int16_t lines, bool centre) {
    if (!node) return;
    const int32_t rows = pageRows();
    if (centre) {
        // Rows are placed once the window has painted (its first row and row height known).
        if (topNode != node && delY && first) adjustTop(node, clientHigh / (2 * delY));
    } else {
        CTree* at = node.Ptr();
        int32_t count = 0;
        // Walks up from node to find whether it lies at or below the top row; count is then its
        // distance from that row.
        while (at != first.Ptr() && at != topNode.Ptr()) {
            CTree* prev = at->GetPrevVisible().Ptr();
            if (!prev) break;
            at = prev;
            ++count;
        }
        // Not meeting topNode means the node lies above the page, and a block as long as the page
        // fits only from the top. Both make node the top row.
        if (at != topNode.Ptr() || lines >= rows) {
            topNode = node == theTree ? GetFirstVisible() : node;
        } else if (rows < lines + count) {
            topNode = GetPrevVisible(node, rows - lines);
        }
    }
    Invalidate(TPtr<CRect>(), true);
}

void CTreeWindow::scrollVertical(int32_t n) {
    TL_ASSERT_AS(theTree, "theTree");
    if (n == 0) return;
    // The furthest top row still leaves a full page: 28 rows with 10 to a page stop at 18.
    const int32_t highest = std::max(0, numVisible - pageRows());
    const int32_t row = std::clamp(topRow + n, 0, highest);
    if (row == topRow) return;
    const int32_t diff = row - topRow;
    topRow = row;
    if (topNode) {
        CTree* node = topNode.Ptr();
        // topNode moves by the clamped difference, not by n, so that it keeps naming row topRow.
        for (int32_t k = 0; k < std::abs(diff); ++k) {
            CTree* next = diff < 0 ? node->GetPrevVisible().Ptr() : node->GetNextVisible().Ptr();
            if (!next) break;
            node = next;
        }
        topNode = node;
    }
    // A jump of more than a page scrolls everything out: one client height says the same.
    const int32_t pixels = std::min(std::abs(diff) * delY, clientHigh + delY);
    // The contents move against the row direction: going to a higher row shifts the pixels up,
    // hence the minus sign.
    ScrollVertical(int16_t(diff < 0 ? pixels : -pixels), true);
    SetScrollPos(WDW_VSCROLL, topRow, true);
}

void CTreeWindow::scrollHorizontal(int32_t n) {
    TL_ASSERT_AS(theTree, "theTree");
    // The range is two client widths measured in characters: 400 pixels at 8 per character give
    // 100. Without a known character width it is 0.
    const int32_t widest = delX ? 2 * clientWide / delX : 0;
    const int32_t offset = std::clamp(hOffset + n, 0, std::max(0, widest));
    hOffset = offset;
    setScrolls(-1, -1, -1, hOffset, 0, widest, true);
    Invalidate(TPtr<CRect>(), true);
}

bool CTreeWindow::onVScroll(CEvent* event) {
    if (!theTree) return true;
    const int32_t rows = pageRows();
    switch (event->GetMods()) {
        case 0: scrollVertical(-1); break;
        case 1: scrollVertical(1); break;
        case 2: scrollVertical(-rows); break;
        case 3: scrollVertical(rows); break;
        case 4:
        case 5:
            // The event carries a row number while scrollVertical takes a change: 40 with topRow
            // 25 scrolls by 15.
            if (System::IdentProcessor() >= 5) scrollVertical(int32_t(event->GetArg()) - topRow);
            break;
        default: break;
    }
    return true;
}

// Rows do not move sideways: the offset is kept for scripts that ask.
bool CTreeWindow::onHScroll(CEvent* event) {
    if (!theTree) return true;
    switch (event->GetMods()) {
        case 0: scrollHorizontal(-20); break;
        case 1: scrollHorizontal(20); break;
        case 2: scrollHorizontal(-80); break;
        case 3: scrollHorizontal(80); break;
        case 4:
        case 5:
            if (System::IdentProcessor() >= 5) {
                scrollHorizontal(int32_t(event->GetArg()) - hOffset);
            }
            break;
        default: break;
    }
    return true;
}

bool CTreeWindow::onMouseWheel(CEvent* event) {
    // Small turns add up until they reach a notch of 120, and the remainder is kept for the next
    // event. With -300 and wheelLines 3 the rows move down twice by 3, and -60 stays.
    wheelDelta += int32_t(intptr_t(event->GetArg()));
    if (!theTree) return true;
    if (wheelDelta < 0) {
        while (wheelDelta <= -120) {
            scrollVertical(wheelLines);
            wheelDelta += 120;
        }
    } else {
        while (wheelDelta >= 120) {
            scrollVertical(-wheelLines);
            wheelDelta -= 120;
        }
    }
    return true;
}

// ---- opening and closing nodes ----

bool CTreeWindow::pageFilled() const {
    if (!topNode) return false;
    CTree* node = topNode.Ptr();
    // topNode is the first row of the page, so pageRows() - 1 further rows must exist to fill it.
    for (int32_t k = 0; k < pageRows() - 1; ++k) {
        node = node->GetNextVisible().Ptr();
        if (!node) return false;
    }
    return true;
}

// Toggles the node: an open one is closed and a closed one opened. The first notification can stop
// the change; the one sent afterwards goes to both node and owner and its answer is ignored.
void CTreeWindow::OpenNode(TPtr<CTree> node, uint32_t flags) {
    if (!node) return;
    CTreeNotify notice(this, System::GetMousePos(), node.Ptr(), node.Ptr(), flags);
    if (nodeFirst(node.Ptr(), WDE_NNODEEXPANDING, &notice)) return;
    if (node->IsOpen()) {
        // Must be counted while the node is still open. The node's own row stays, so a node
        // counting 6 rows takes 5 off the total.
        numVisible -= node->NumberVisible() - 1;
        node->SetOpen(false);
        if (pageFilled()) {
            sendNode(node.Ptr(), WDE_NNODEEXPANDED, &notice);
            sendOwner(WDE_NNODEEXPANDED, &notice);
            return;
        }
        EnsureVisible(node, 1, false);
    } else {
        node->SetOpen(true);
        // Asks for room for the node and all rows it just uncovered. If they exceed a page the
        // node becomes the top row, and the count is limited to fit 16 bits.
        EnsureVisible(node, int16_t(std::min(node->NumberVisible(), 32767)), false);
    }
    sendNode(node.Ptr(), WDE_NNODEEXPANDED, &notice);
    sendOwner(WDE_NNODEEXPANDED, &notice);
    // adjustScroll asserts a known row height, which a window that was never sized may not have.
    if (delY) adjustScroll();
}

void CTreeWindow::OpenTree() {
    if (!theTree) return;
    for (CItem* item = theTree->HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iTree), "Tree");
        // Applied to the children only: the root's own open flag is left unchanged.
        static_cast<CTree*>(item)->OpenTree();
    }
    topNode = nullptr;
    Invalidate(TPtr<CRect>(), true);
}

void CTreeWindow::CloseTree() {
    if (!theTree) return;
    for (CItem* item = theTree->HeadRaw(); item; item = item->NextRaw()) {
        TL_ASSERT_AS(item->Isa(iTree), "Tree");
        static_cast<CTree*>(item)->CloseTree();
    }
    // The top row's node may now be inside a closed one, so the position is dropped and the next
    // paint places it from the first row again.
    topNode = nullptr;
    Invalidate(TPtr<CRect>(), true);
}

// ---- the window ----

bool CTreeWindow::Open() {
    if (!CWindow::Open()) return false;
    setScrolls(1, 1, 1, 0, 0, 0, true);
    try {
        // Registration reports failure by throwing a number. The window then stays open, only
        // without a drop target.
        SetDropTarget(aDropTarget::Register(this, 11));
    } catch (uint32_t) {
        SetDropTarget(nullptr);
    }
    Invalidate(TPtr<CRect>(), true);
    return true;
}

bool CTreeWindow::Close() {
    // Without a window there is nothing to undo, so closing twice does no harm.
    if (!GetWindowPtr()) return true;
    hideLongLabel();
    stopLabelTimer();
    try {
        // The drop target is revoked before the base class closes the window. A failure is logged
        // but does not stop the closing.
        aDropTarget::Revoke(GetDropTarget());
    } catch (uint32_t error) {
        SysLog::Log('X', "CTreeWindow::Close: error %ld", long(error));
    }
    SetDropTarget(nullptr);
    return CWindow::Close();
}

void CTreeWindow::SetFont(TPtr<CFont> font, bool redraw) {
    TL_ASSERT_AS(font, "_font");
    // The base class goes first because calcSize(-1) measures the font that GetFont returns.
    CWindow::SetFont(font, true);
    if (!GetWindowPtr()) return;
    calcSize(-1);
    refreshBar(false);
    if (redraw) Invalidate(TPtr<CRect>(), true);
}

void CTreeWindow::SetImageList(TPtr<CImgList> list) {
    TL_ASSERT_AS(list, "_imageList");
    imageList = list;
    if (!GetWindowPtr()) return;
    // Images higher than the text change the row height, and with it the number of rows that fit.
    calcSize(-1);
    ShowVScroll(pageRows() < numVisible);
    Invalidate(TPtr<CRect>(), true);
}

bool CTreeWindow::onSize(CEvent* event) {
    const bool result = CWindow::onSize(event);
    TPtr<CRect> client = GetClientRect();
    clientWide = client->Wide();
    clientHigh = client->High();
    // The client size is stored first and the row height measured next, because pageRows() below
    // depends on both.
    calcSize(-1);
    first = GetFirstVisible();
    numVisible = first ? NumberVisible() : 0;
    if (pageRows() < numVisible) {
        ShowVScroll(true);
    } else {
        // All rows fit, so the page goes back to the first row. Passing the root takes the short
        // branch in adjustTop, which sets topRow to 0.
        if (first && delY) adjustTop(theTree, 0);
        Invalidate(TPtr<CRect>(), false);
        ShowVScroll(false);
    }
    setScrolls(topRow, 0, numVisible - 1, 0, 0, 0, false);
    return result;
}

// ---- delivery ----

bool CTreeWindow::sendNode(CTree* node, uint32_t code, CNotify* notice) {
    // A tree node need not be a receiver; one that is not counts as not having handled the
    // notification, so nodeFirst goes on to the owner.
    if (!node || !node->Isa(iReceiver)) return false;
    return CEvent::Send(node, this, code, notice, uintptr_t(notice));
}

bool CTreeWindow::sendOwner(uint32_t code, CNotify* notice) {
    CReceiver* owner = Owner();
    if (!owner) return false;
    return CEvent::Send(owner, this, code, notice, uintptr_t(notice));
}

bool CTreeWindow::nodeFirst(CTree* node, uint32_t code, CNotify* notice) {
    // The owner is asked only when the node did not handle it.
    return sendNode(node, code, notice) || sendOwner(code, notice);
}
