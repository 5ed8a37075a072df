// The tree window in the application's drag and drop. While a drag moves over the window the
// node under the pointer becomes the drop highlight (the selection), the window scrolls when
// the pointer rests near its top or bottom edge and opens a closed node the pointer rests on;
// the drop goes to the owner as a notification. The selection the window had before the drag
// came over it is given back when the drag leaves or ends: the highlight is only borrowed.
#include "base/core/assert.h"
#include "window/editing/treewind.h"
#include "window/system/events/helpers.h"
#include "window/system/windows/dragcursor.h"
#include "window/system/windows/droptarget.h"

namespace {

// Edge bands: scrolling on every step within treeDragEdge pixels of the top or bottom, on
// every third step within treeDragBand; none in between, where the count starts over.
constexpr int32_t treeDragEdge = 10;
constexpr int32_t treeDragBand = 40;
// Steps before edge scrolling starts, and steps on one closed node before it opens.
constexpr int16_t treeDragScrollAfter = 5;
constexpr int16_t treeDragOpenAfter = 40;
// Cursor kinds of the drag picture.
constexpr int16_t treeDropAllowed = 1;
constexpr int16_t treeDropRefused = 4;
// The data kind of a dragged character string.
constexpr int16_t treeDragChars = 11;

// The drag picture while it is shown; a drag without one (another program's) has none.
aDragCursor* treeDragPicture(const TPtr<CDragInfo>& info) {
    aDragCursor* cursor = info->GetCursor();
    return cursor && cursor->IsShown() ? cursor : nullptr;
}

}  // namespace

bool CTreeWindow::Dragging(TPtr<CDragInfo> info, DragState state) {
    if (!info) return true;
    TPtr<CPoint> point = new CPoint(info->GetPoint());
    ScreenToClient(point);
    switch (state) {
        case dsBegin:
            restoreDragSelection();
            scrollTicks = 0;
            hoverTicks = 0;
            return true;
        case dsOver: return dragEnterItem(info, point);
        case dsLeave: return dragLeaveItem(info);
        case dsDrop: {
            const bool passed = dragEnd(info, point);
            restoreDragSelection();
            return passed;
        }
        case dsCancel: restoreDragSelection(); return true;
        default: return true;
    }
}

bool CTreeWindow::dragEnterItem(TPtr<CDragInfo> info, TPtr<CPoint> point) {
    if (!dragBorrowed) {
        dragBorrowed = true;
        dragSaved = selection;
    }
    aDragCursor* cursor = treeDragPicture(info);
    if (!selection || !cursor) return false;
    TPtr<CTree> node = PointToNode(point);
    if (info->GetTarget() != this) {
        scrollTicks = 0;
        hoverTicks = 0;
    }
    const int32_t y = point->Y();
    if (y > treeDragBand && y < clientHigh - treeDragBand) scrollTicks = 0;
    if (scrollTicks > treeDragScrollAfter) dragScroll(info, node, y);
    ++scrollTicks;
    if (!dragAccepts(info, node)) {
        cursor->SetCursor(treeDropRefused);
        return false;
    }
    cursor->SetCursor(treeDropAllowed);
    dragHover(info, node);
    return true;
}

// One row up or down, the drag picture hidden while the window changes.
void CTreeWindow::dragScroll(TPtr<CDragInfo> info, TPtr<CTree> node, int32_t y) {
    aDragCursor* cursor = treeDragPicture(info);
    if (!IsActive()) {
        cursor->Hide();
        System::PullWindowToTop(GetWindowPtr());
        UpdateWindow();
        cursor->Show(info->GetPoint());
    }
    const bool third = scrollTicks % 3 == 0;
    int32_t rows = 0;
    if (selection != theTree && node != theTree &&
        (y <= treeDragEdge || (y <= treeDragBand && third))) {
        rows = -1;
    } else if (node != GetLastVisible(theTree) &&
               (y >= clientHigh - treeDragEdge || (y >= clientHigh - treeDragBand && third))) {
        rows = 1;
    }
    if (!rows) return;
    cursor->Hide();
    scrollVertical(rows);
    cursor->Show(info->GetPoint());
}

// A dragged node may not land on itself, inside itself or on its own parent; other data is
// taken anywhere.
bool CTreeWindow::dragAccepts(TPtr<CDragInfo> info, TPtr<CTree> node) {
    TPtr<CAtom> data = info->GetData();
    if (!data || !data->Isa(iTree)) return true;
    return data->Isa(info->GetKind()) && static_cast<CTree*>(data.Ptr())->TargetOk(node);
}

// The node under the pointer becomes the highlight; resting on a closed one opens it.
void CTreeWindow::dragHover(TPtr<CDragInfo> info, TPtr<CTree> node) {
    if (node != selection) {
        hoverTicks = 0;
        selection = node;
        return;
    }
    ++hoverTicks;
    if (hoverTicks <= treeDragOpenAfter || !node || node->IsOpen() || !node->HeadRaw()) return;
    aDragCursor* cursor = treeDragPicture(info);
    cursor->Hide();
    OpenNode(node, 0);
    Invalidate(TPtr<CRect>(), true);
    UpdateWindow();
    cursor->Show(info->GetPoint());
}

// The application tells the window of the last step first, also when the drag stays here:
// only a drag that went elsewhere ends the counts and gives the selection back. Another
// program's drag is told only when it leaves.
bool CTreeWindow::dragLeaveItem(TPtr<CDragInfo> info) {
    if (info->GetSender() != dragFromOutside) {
        CAtom* under = System::GetWindowAtPoint(info->GetPoint());
        if (under == this || myWindow(under)) return true;
    }
    if (selection) {
        scrollTicks = 0;
        hoverTicks = 0;
    }
    restoreDragSelection();
    return true;
}

bool CTreeWindow::dragEnd(TPtr<CDragInfo> info, TPtr<CPoint> point) {
    TPtr<CTree> node = PointToNode(point);
    TPtr<CAtom> data = info->GetData();
    switch (info->GetKind()) {
        case treeDragChars:
        case iStrList: {
            CNotify notice(this, TPtr<CPoint>(), data.Ptr(), node.Ptr(), 0);
            TPtr<CEvent> drop =
                new CEvent(Owner(), this, WDE_NDROPDATA, &notice, uintptr_t(&notice));
            CEvent::Send(drop);
            return true;
        }
        case iTree: {
            // A script may start a drag of this kind with any data: only a node lands as one.
            if (!data || !data->Isa(iTree) || !dragAccepts(info, node)) return false;
            CNotify notice(this, TPtr<CPoint>(), node.Ptr(), nullptr, 0);
            sendOwner(info->GetFlag() ? WDE_ENDRMBDRAG : WDE_ENDLMBDRAG, &notice);
            return true;
        }
        default: return false;
    }
}

void CTreeWindow::restoreDragSelection() {
    if (!dragBorrowed) return;
    dragBorrowed = false;
    selection = dragSaved;
    dragSaved = nullptr;
    if (GetWindowPtr()) Invalidate(TPtr<CRect>(), false);
}
