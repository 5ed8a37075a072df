// The tree window's answers to the user: mouse events over a node become that node's script
// events, the notified selection change, the buttons and double clicks, and the keys.
#include "platform/os/debugout.h"
#include "window/editing/treewind.h"
#include "window/system/events/helpers.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"
#include "window/system/windows/draginfo.h"

namespace {

// The script event of a mouse code over a node; moves and wheel turns carry 0.
uintptr_t treeScriptCode(uint32_t what) {
    switch (what) {
        case WDE_MOUSEENTER: return WDS_MOUSEENTER;
        case WDE_MOUSELEAVE: return WDS_MOUSELEAVE;
        case WDE_LMBDOWN: return WDS_LMBDOWN;
        case WDE_RMBDOWN: return WDS_RMBDOWN;
        case WDE_MMBDOWN: return WDS_MMBDOWN;
        case WDE_LMBUP: return WDS_LMBUP;
        case WDE_RMBUP: return WDS_RMBUP;
        case WDE_MMBUP: return WDS_MMBUP;
        // Left and right double clicks share one script code, so a script can't tell them apart by
        // the code alone.
        case WDE_LMBDBLCLK:
        case WDE_RMBDBLCLK: return WDS_LMBDBLCLK;
        default: return 0;
    }
}

}  // namespace

// Order matters here. A mouse code is first offered to the node under the pointer, and an answer
// of true from nodeMouse keeps it from CWindow::OnEvent, so the window's default handling never
// sees it.
bool CTreeWindow::OnEvent(CEvent* event) {
    if (CSystem* system = CSystem::GetInstance()) system->Window(this);
    const uint32_t what = event->What();
    // Cheap on every move: trackLabel returns at once while the timer exists. The timer is dropped
    // once the pointer leaves the client area, so the next move over the window starts it again.
    if (what == WDE_MOUSEMOVE) trackLabel();
    // The range test relies on the mouse codes being numbered without strangers between
    // WDE_MOUSEENTER and WDE_RMBDBLCLK.
    if (what >= WDE_MOUSEENTER && what <= WDE_RMBDBLCLK && nodeMouse(event)) return true;
    if (what == WDE_LABELTIMER && onLabelTimer(event)) return true;
    // CMyEdit sends this from inside its own key handling, which is why EndLabelEdit finishes with
    // Leave rather than removing the editor directly.
    if (what == WDE_ENDLABELEDIT) {
        EndLabelEdit();
        return true;
    }
    return CWindow::OnEvent(event);
}

// Gives two results: the node, and in point the place in client coordinates, which is set even
// when no node is found. Callers pass that point on to pointToField.
TPtr<CTree> CTreeWindow::nodeAt(CEvent* event, TPtr<CPoint>& point) {
    point = event->GetPlace();
    ScreenToClient(point);
    if (!theTree || !delY) return TPtr<CTree>();
    return PointToNode(point);
}

bool CTreeWindow::nodeMouse(CEvent* event) {
    TPtr<CPoint> point;
    // Kept in a member, so it changes with every mouse code handled here and becomes null when the
    // pointer is over no node.
    target = nodeAt(event, point);
    if (!target) return false;
    // The script code as the second datum and as the value, which is where a topic reads it.
    const uintptr_t script = treeScriptCode(event->What());
    CNotify notice(this, event->GetPlace(), target.Ptr(), reinterpret_cast<void*>(script),
                   int32_t(script));
    return nodeFirst(target.Ptr(), WDE_NNODEMOUSE, &notice);
}

// The notified way to change the selection. The old node, the new node and the owner are asked in
// that order, and the first to answer true stops the change with the selection untouched. Callers
// must therefore read selection again afterwards instead of assuming it is the node they passed.
void CTreeWindow::selectNode(TPtr<CTree> node, bool repaint) {
    if (!node) return;
    // A hidden node can't be selected: the next visible one stands in for it, and if there is none
    // nothing is sent or changed.
    if (!node->IsVisible()) node = node->GetNextVisible();
    if (!node) return;
    CTreeNotify notice(this, System::GetMousePos(), selection.Ptr(), node.Ptr(), 0);
    if (sendNode(selection.Ptr(), WDE_NSELLOSING, &notice)) return;
    if (sendNode(node.Ptr(), WDE_NSELGAINING, &notice)) return;
    if (sendOwner(WDE_NSELCHANGING, &notice)) return;
    // repaintRow paints immediately, so the selection must already have its new value at each
    // call: null while the old row loses its highlight, then the new node while its row gains it.
    // Callers passing false invalidate the window themselves.
    if (repaint) {
        TPtr<CTree> old = selection;
        selection = nullptr;
        repaintRow(old);
        selection = node;
        repaintRow(node);
    }
    selection = node;
    // Sent only after the change is made, so its answer can't undo anything.
    sendOwner(WDE_NSELCHANGED, &notice);
}

void CTreeWindow::repaintRow(TPtr<CTree> node) {
    TPtr<CRect> rect;
    if (!GetItemRect(node, false, rect)) return;
    Invalidate(rect, false);
    UpdateWindow();
}

// ---- buttons ----

void CTreeWindow::startDrag(CEvent* event, TPtr<CTree> node, bool right) {
    CApplication* app = CApplication::App();
    if (!app || !MouseDragAllowed()) return;
    TPtr<CImage> image;
    const uint32_t n = node->GetNormalImage();
    // Image numbers count from 1. With 5 images, 1 to 5 are looked up, while 0 or 6 starts the
    // drag without a picture.
    if (imageList && n >= 1 && int32_t(n) <= imageList->Number() && imageList->GotoItem(n)) {
        image = imageList->ImgItem();
    }
    TPtr<CFont> font = renditions[node->GetRender()].GetFont();
    app->BeginDrag(this, Parent(), event->GetPlace(), TPtr<CAtom>(node.Ptr()), dragKindTree, right,
                   image, node->GetTextPtr(), font ? font : GetFont());
}

void CTreeWindow::stopDragTracking() {
    CApplication* app = CApplication::App();
    if (!app) return;
    app->StopDrag(dsCancel);
    CReceiver* holder = GetOldKeyFocus();
    if (!holder) return;
    // Handed to a window that is no longer active, the keys would take the activation back
    // from the window the press made active.
    const auto* window = tlAs<CWindow>(holder);
    // A holder that is not a window gets the keys without the activation test.
    if (!window || window->IsActive()) app->SetKeyFocus(holder);
}

// A press on a row takes the keys, remembers where it was and ends any label editing or tip.
TPtr<CTree> CTreeWindow::pressedNode(CEvent* event) {
    TPtr<CPoint> point;
    TPtr<CTree> node = nodeAt(event, point);
    if (!node) return node;
    // A copy of its own, so later changes to the caller's point don't move the remembered press.
    downPoint = new CPoint(point);
    if (CApplication* app = CApplication::App()) SetOldKeyFocus(app->SetKeyFocus(this));
    EndLabelEdit();
    hideLongLabel();
    return node;
}

bool CTreeWindow::onLMBDown(CEvent* event) {
    CWindow::onLMBDown(event);
    TPtr<CTree> node = pressedNode(event);
    if (!node) return true;
    CTreeNotify notice(this, event->GetPlace(), selection.Ptr(), node.Ptr(), 0);
    if (nodeFirst(node.Ptr(), WDE_NLMBDOWN, &notice)) return true;
    // The highlight moves directly, without the selection notices. Those are sent by selectNode
    // when the button is released on field 4.
    TPtr<CTree> old = selection;
    selection = nullptr;
    repaintRow(old);
    selection = node;
    repaintRow(node);
    if (node != theTree) startDrag(event, node, false);
    return true;
}

bool CTreeWindow::onRMBDown(CEvent* event) {
    CWindow::onRMBDown(event);
    TPtr<CTree> node = pressedNode(event);
    if (!node) return true;
    // Unlike the left press this asks before selecting. If the change is refused the old selection
    // stays, yet the notice and the drag below still concern the pressed node.
    selectNode(node, true);
    CTreeNotify notice(this, event->GetPlace(), selection.Ptr(), node.Ptr(), 0);
    if (nodeFirst(node.Ptr(), WDE_NRMBDOWN, &notice)) return true;
    if (node != theTree) startDrag(event, node, true);
    return true;
}

bool CTreeWindow::onLMBUp(CEvent* event) {
    os::DebugOutput("CTreeWindow::onLMBUp\n");
    stopDragTracking();
    TPtr<CPoint> point;
    TPtr<CTree> node = nodeAt(event, point);
    if (!node) return true;
    CTreeNotify notice(this, event->GetPlace(), selection.Ptr(), node.Ptr(), 0);
    if (nodeFirst(node.Ptr(), WDE_NLMBUP, &notice)) return true;
    const int16_t field = pointToField(node, point);
    if (field == 4) {
        selectNode(node, true);
    } else if (field == 2 || field == 3 || (field == 1 && !showBox)) {
        OpenNode(node, 0);
        Invalidate(TPtr<CRect>(), true);
    }
    return true;
}

bool CTreeWindow::onRMBUp(CEvent* event) {
    downPoint = nullptr;
    stopDragTracking();
    TPtr<CPoint> point;
    TPtr<CTree> node = nodeAt(event, point);
    if (!node) return true;
    CTreeNotify notice(this, event->GetPlace(), selection.Ptr(), node.Ptr(), 0);
    // The node's answer is ignored: the owner is told of a right release in either case.
    sendNode(node.Ptr(), WDE_NRMBUP, &notice);
    sendOwner(WDE_NRMBUP, &notice);
    return true;
}

bool CTreeWindow::onLMBDblClk(CEvent* event) {
    TPtr<CPoint> point;
    TPtr<CTree> node = nodeAt(event, point);
    if (!node) return true;
    EndLabelEdit();
    hideLongLabel();
    CTreeNotify notice(this, event->GetPlace(), node.Ptr(), node.Ptr(), 0);
    if (nodeFirst(node.Ptr(), WDE_NDBLCLK, &notice)) return true;
    const int16_t field = pointToField(node, point);
    // The button releases around a double click also run onLMBUp, which already handles field 2,
    // and field 1 when no box is shown.
    if (field == 1 || field == 2) return true;
    if (field == 3 || field == 4) {
        OpenNode(node, 0);
        Invalidate(TPtr<CRect>(), true);
    }
    adjustScroll();
    return true;
}

// ---- keys ----

bool CTreeWindow::onKeyDown(CEvent* event) {
    // Keys are reported only when there is a selection to report them for; moving through the tree
    // is left to onCmdKey.
    if (!first || !topNode || !selection) return true;
    CKeyDownNotify notice(this, event->GetPlace(), event->Key(), event->GetMods(), selection.Ptr());
    sendOwner(WDE_NKEYDOWN, &notice);
    return true;
}

bool CTreeWindow::onCmdKey(CEvent* event) {
    if (!first || !topNode || !selection) return true;
    hideLongLabel();
    const uint32_t key = event->Key();
    // The key and its modifiers travel in the two pointer slots as plain numbers, so a receiver
    // must cast them back and never dereference them.
    CNotify plain(this, event->GetPlace(), reinterpret_cast<void*>(uintptr_t(key)),
                  reinterpret_cast<void*>(uintptr_t(event->GetMods())), 0);
    // The owner gets two chances, first with the plain notice and then with the key notice; true
    // from either suppresses the built-in movement.
    if (sendOwner(WDE_NCMDKEY, &plain)) return true;
    CKeyDownNotify notice(this, event->GetPlace(), key, event->GetMods(), selection.Ptr());
    if (sendOwner(WDE_NKEYDOWN, &notice)) return true;
    // Measured before any case moves the selection, because adjustTop is later given the row the
    // old selection stood on. Home and End pass 0 instead.
    const int32_t selRow = selection->WhereVisible(topNode);
    const int32_t rows = pageRows();
    switch (key) {
        case WDE_BACKSPACE: {
            TPtr<CTree> parent = selection->GetParent();
            // When first is not the root itself, Backspace stops below the root instead of
            // selecting it.
            if (parent && (first == theTree || parent != theTree)) {
                selectNode(parent, false);
                adjustTop(selection, selRow);
                Invalidate(TPtr<CRect>(), false);
            }
            break;
        }
        case WDE_END: {
            TPtr<CTree> last = GetLastVisible(selection);
            if (last != selection) {
                selectNode(last, false);
                adjustTop(selection, 0);
                Invalidate(TPtr<CRect>(), true);
            }
            break;
        }
        case WDE_HOME:
            selectNode(first, false);
            adjustTop(selection, 0);
            Invalidate(TPtr<CRect>(), false);
            break;
        case WDE_PAGEUP: {
            TPtr<CTree> node = GetPrevVisible(selection, rows);
            // With less than a page above, Page Up lands on the first row; Page Down has no such
            // fallback and stays put when it gets no node.
            if (!node) node = first;
            if (node != selection) {
                selectNode(node, false);
                adjustTop(selection, selRow);
                Invalidate(TPtr<CRect>(), false);
            }
            break;
        }
        case WDE_PAGEDOWN: {
            TPtr<CTree> node = GetNextVisible(selection, rows);
            if (node && node != selection) {
                selectNode(node, false);
                adjustTop(selection, selRow);
                Invalidate(TPtr<CRect>(), true);
            }
            break;
        }
        case WDE_LEFT:
            if (event->IsShift()) {
                CloseTree();
                adjustTop(selection, selRow);
            } else if (selection->IsOpen()) {
                OpenNode(selection, 0);
            } else if (TPtr<CTree> parent = selection->GetParent()) {
                selectNode(parent, false);
                adjustTop(selection, selRow);
            }
            Invalidate(TPtr<CRect>(), true);
            break;
        case WDE_RIGHT:
            if (event->IsShift()) {
                OpenTree();
                break;
            }
            if (!selection->IsOpen()) {
                // Right opens a closed node first. On an open one it steps to the next row only if
                // that row is deeper: from level 2 it moves to a level 3 row, but not to another
                // at level 2.
                OpenNode(selection, 0);
            } else if (TPtr<CTree> next = selection->GetNextVisible();
                       next && rowLevel(next.Ptr()) > rowLevel(selection.Ptr())) {
                selectNode(next, false);
                adjustTop(selection, selRow);
            }
            Invalidate(TPtr<CRect>(), false);
            break;
        case WDE_UP: keyUp(selRow); break;
        case WDE_DOWN: keyDown(selRow); break;
        default: break;
    }
    adjustScroll();
    return true;
}

void CTreeWindow::keyUp(int32_t selRow) {
    TPtr<CRect> oldRect;
    if (!GetItemRect(selection, false, oldRect)) return;
    if (selection != theTree) {
        TPtr<CTree> prev = selection->GetPrevVisible();
        // Stops at the top row, and also below a root that is not the first row.
        if (!prev || (prev == theTree && first != theTree)) return;
        selectNode(prev, false);
    }
    TPtr<CTree> oldTop = topNode;
    // The top may shift only when the selection stood on rows 0 to 4; from row 5 on, only the
    // highlight moves.
    if (selRow <= 4) adjustTop(selection, selRow);
    TPtr<CRect> newRect;
    const bool shown = GetItemRect(selection, false, newRect);
    if (topNode != oldTop) {
        ScrollVertical(int16_t(delY), false);
        if (shown) {
            // Reaches from the window's top past the old row's new position. With delY 16 and an
            // old top of 64, that row now lies at 80 to 96, and the height of 64 + 32 + 1 = 97
            // covers it.
            Invalidate(
                new CRect(oldRect->Left(), 0, oldRect->Wide(), oldRect->Top() + 2 * delY + 1),
                false);
        }
    } else {
        // Nothing scrolled, so one rectangle over both rows erases the old highlight and draws the
        // new one.
        oldRect->Union(newRect);
        Invalidate(oldRect, false);
    }
}

void CTreeWindow::keyDown(int32_t selRow) {
    TPtr<CRect> oldRect;
    if (!GetItemRect(selection, false, oldRect)) return;
    TPtr<CTree> next = selection->GetNextVisible();
    if (next && next != selection) selectNode(next, false);
    TPtr<CRect> newRect;
    if (!GetItemRect(selection, false, newRect)) return;
    TPtr<CTree> oldTop = topNode;
    // The mirror of keyUp's margin: with 20 rows to a page, the top may shift from row 15 on.
    if (selRow >= pageRows() - 5) adjustTop(selection, selRow);
    if (topNode != oldTop) {
        ScrollVertical(int16_t(-delY), false);
        // Fetched again because the first rectangle was measured against the old topNode.
        GetItemRect(selection, false, newRect);
        // Seven rows, starting two above the selection, take in the row that lost the highlight
        // and those uncovered below. With delY 16 and a new top of 240, that is 208 to 320.
        Invalidate(new CRect(newRect->Left(), newRect->Top() - 2 * delY, newRect->Wide(), 7 * delY),
                   false);
    } else {
        oldRect->Union(newRect);
        Invalidate(oldRect, false);
    }
}
