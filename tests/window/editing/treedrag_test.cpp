// Drags over a tree window and drops on it: which targets a dragged node refuses, edge
// scrolling, opening a node the pointer rests on, empty space, and the drop notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/editing/treefixture.h"
#include "window/system/events/helpers.h"
#include "window/system/windows/dragcursor.h"

namespace treedrag_test {

using treefix::leaf;

// Plays drags against a tree window by calling its Dragging directly with drag states, without
// real mouse input, and checks the answers, the selection and what the owner logged. One CDragInfo
// carries the drag from call to call: drag builds it and sends dsBegin, step and stepRow move its
// point and send leave and over, and drop, or a dsLeave or dsCancel from the test, finishes it.
// Rows count from the top of the window, so at, stepRow and drop mean the same node for a number
// until the tree scrolls or a node opens or closes.
class TreeDrags : public treefix::TreeFixture {
protected:
    // A hidden root over parents p0..p(n-1), each open over three leaves pi.0..pi.2.
    void showFamilies(int32_t n) {
        // With the root on row 0, pi lands on row 1 + 4i and its leaves on the next three: p1 is
        // row 5, p1.0 row 6, p2 row 9. So n families fill 1 + 4n rows, 81 for n = 20.
        TPtr<CTree> root = new CTree("root", 0);
        for (int32_t i = 0; i < n; ++i) {
            TPtr<CTree> parent = leaf("p" + std::to_string(i));
            for (int32_t j = 0; j < 3; ++j) {
                parent->AddChild(leaf("p" + std::to_string(i) + "." + std::to_string(j)), atTail);
            }
            parent->SetOpen(true);
            root->AddChild(parent, atTail);
        }
        show(root);
    }

    // A drag of the data from this tree, its picture shown.
    TPtr<CDragInfo> drag(TPtr<CAtom> data, int16_t kind, bool right = false) {
        TPtr<CDragInfo> info = new CDragInfo(tree.Ptr(), data, kind, right, dsBegin, TPtr<CImage>(),
                                             "dragged", font, 0);
        info->SetPoint(rowPoint(0));
        EXPECT_TRUE(info->GetCursor()->BeginDrag(info->GetPoint()));
        EXPECT_TRUE(tree->Dragging(info, dsBegin));
        return info;
    }

    // One step of the drag at a client point, as the application makes it: leave to the
    // window of the last step, then over.
    bool step(TPtr<CDragInfo> info, int32_t x, int32_t y) {
        TPtr<CPoint> point = new CPoint(x, y);
        tree->ClientToScreen(point);
        // The old point has to be saved before the next line overwrites it.
        info->SetPrevPoint(info->GetPoint());
        info->SetPoint(point);
        // This leave already carries the new point, still inside the window. Tests that mean a
        // real departure of the tree's own drag set the screen point (2, 2), outside the owner,
        // whose corner is at (100, 100).
        if (info->GetTarget()) tree->Dragging(info, dsLeave);
        const bool answer = tree->Dragging(info, dsOver);
        // With the tree recorded as target, the next step starts with a leave.
        info->SetTarget(tree.Ptr());
        return answer;
    }
    bool stepRow(TPtr<CDragInfo> info, int32_t r) {
        return step(info, 30, r * tree->GetRowHeight() + tree->GetRowHeight() / 2);
    }

    bool drop(TPtr<CDragInfo> info, int32_t r) {
        TPtr<CPoint> point = rowPoint(r);
        info->SetPoint(point);
        // The picture is taken down before the tree handles the drop, so callers of drop need no
        // EndDrag of their own.
        info->GetCursor()->EndDrag();
        return tree->Dragging(info, dsDrop);
    }

    // The node on row r.
    TPtr<CTree> at(int32_t r) {
        // PointToNode gets client coordinates here, unlike the screen points a drag carries; the
        // extra pixel puts the point just inside the row.
        return tree->PointToNode(new CPoint(30, r * tree->GetRowHeight() + 1));
    }
};

TEST_F(TreeDrags, ANodeRefusesItselfItsDescendantsAndItsParent) {
    showFamilies(3);
    // Rows: root, p0, p0.0, p0.1, p0.2, p1, p1.0 ...
    TPtr<CTree> dragged = at(5);
    ASSERT_EQ(dragged->GetText(), "p1");
    struct Case {
        const char* name;
        int32_t row;
        bool accepted;
    };
    const Case cases[] = {{"itself", 5, false},          {"its child", 6, false},
                          {"its sibling", 1, true},      {"a nephew", 2, true},
                          {"the next sibling", 9, true}, {"the root, its parent", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stepping over rows moves the highlight, so the selection is set afresh for each case.
        tree->SetSelection(dragged);
        TPtr<CDragInfo> info = drag(TPtr<CAtom>(dragged.Ptr()), CTreeWindow::dragKindTree);
        EXPECT_EQ(stepRow(info, c.row), c.accepted);
        EXPECT_EQ(System::GetAppCursor(), c.accepted ? 1 : 4);
        // Clearing after the step leaves just what the drop itself sends for the search below.
        owner->notes.log.clear();
        EXPECT_EQ(drop(info, c.row), c.accepted);
        const treefix::Seen* seen = owner->notes.find(WDE_ENDLMBDRAG);
        // Checks both directions: an accepted drop must be notified, and a refused one must send
        // no end of drag.
        ASSERT_EQ(bool(seen), c.accepted);
        if (seen) {
            EXPECT_EQ(seen->data1, at(c.row).Ptr());
        }
    }
    // A leaf dragged onto its own parent.
    TPtr<CTree> child = at(2);
    tree->SetSelection(child);
    TPtr<CDragInfo> info = drag(TPtr<CAtom>(child.Ptr()), CTreeWindow::dragKindTree);
    EXPECT_FALSE(stepRow(info, 1));
    EXPECT_FALSE(drop(info, 1));
}

TEST_F(TreeDrags, LeftAndRightDragsEndAsTheirOwnNotifications) {
    showFamilies(2);
    struct Case {
        const char* name;
        bool right;
        uint32_t code;
    };
    const Case cases[] = {{"left", false, WDE_ENDLMBDRAG}, {"right", true, WDE_ENDRMBDRAG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CDragInfo> info = drag(TPtr<CAtom>(at(2).Ptr()), CTreeWindow::dragKindTree, c.right);
        owner->notes.log.clear();
        // Drops p0.0 on p1 with no step before it, so the drop has to find its target from its own
        // point.
        EXPECT_TRUE(drop(info, 5));
        // Comparing the whole list also rules out a second notification; codes() leaves out
        // display queries and node mouse messages, which could come at any time.
        ASSERT_EQ(owner->notes.codes(), std::vector<uint32_t>{c.code});
        EXPECT_EQ(owner->notes.find(c.code)->data1, at(5).Ptr());
    }
}

TEST_F(TreeDrags, RestingNearAnEdgeScrollsOneRowPerStepOrEveryThird) {
    showFamilies(20);
    const int32_t high = tree->high();
    struct Case {
        const char* name;
        int32_t y;
        int32_t rows;  // rows scrolled over steps 1..12: from step 7 on, every step or every third
        std::vector<int32_t> at;
    };
    const Case cases[] = {
        {"top edge", 5, -1, {7, 8, 9, 10, 11, 12}},
        {"top band", 30, -1, {7, 10}},
        {"middle", high / 2, 0, {}},
        {"bottom band", high - 30, 1, {7, 10}},
        {"bottom edge", high - 5, 1, {7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to row 0 first, then down 20, so that every case starts from the same top row with
        // room both ways: at most six rows are scrolled in either direction.
        tree->scroll(-tree->row());
        tree->scroll(20);
        tree->SetSelection(at(3));
        TPtr<CDragInfo> info = drag(new CStrList, iStrList);
        std::vector<int32_t> scrolledAt;
        for (int32_t s = 1; s <= 12; ++s) {
            const int32_t before = tree->row();
            step(info, 30, c.y);
            if (tree->row() != before) {
                EXPECT_EQ(tree->row() - before, c.rows);
                scrolledAt.push_back(s);
            }
        }
        // In a band the third scroll would fall on step 13, past the loop, hence just 7 and 10.
        // The middle case expects an empty list.
        EXPECT_EQ(scrolledAt, c.at);
        info->GetCursor()->EndDrag();
        // Cancelling ends the resting too: the next case must again wait until step 7.
        tree->Dragging(info, dsCancel);
    }
}

TEST_F(TreeDrags, AClosedNodeOpensAfterFortyStepsOnIt) {
    showFamilies(2);
    TPtr<CTree> parent = at(1);
    parent->SetOpen(false);
    // Closing p0 hides its three leaves, so p1 moves from row 5 to row 2; the repaint is let
    // through before rows are looked up again.
    tree->Invalidate(TPtr<CRect>(), true);
    pump();
    TPtr<CTree> leafRow = at(2);
    ASSERT_EQ(leafRow->GetText(), "p1");
    struct Case {
        const char* name;
        TPtr<CTree> node;
        bool opens;
    };
    for (const Case& c : {Case{"closed with children", parent, true},
                          Case{"a leaf", leafRow->GetChild(1), false}}) {
        SCOPED_TRACE(c.name);
        tree->SetSelection(tree->GetRoot());
        TPtr<CDragInfo> info = drag(new CStrList, iStrList);
        const bool wasOpen = c.node->IsOpen();
        // Looked up per case because the first one opens p0: with its leaves showing, p1.0 is on
        // row 6 and no longer on row 3.
        const int32_t row = c.node->WhereVisible(tree->GetTopVisible());
        for (int32_t s = 1; s <= 41; ++s) ASSERT_TRUE(stepRow(info, row));
        EXPECT_EQ(c.node->IsOpen(), wasOpen) << "not after 41 steps";
        // The 42nd step is the one that must open a closed parent; a leaf must stay as it was.
        stepRow(info, row);
        EXPECT_EQ(c.node->IsOpen(), c.opens || wasOpen);
        info->GetCursor()->EndDrag();
        tree->Dragging(info, dsCancel);
    }
}

// Empty space empties the highlight and the rest of the drag is refused over the rows; the
// selection from before the drag comes back when it leaves or ends.
TEST_F(TreeDrags, EmptySpaceAndBackGivesTheSelectionBack) {
    showFamilies(1);
    struct Case {
        const char* name;
        DragState end;
    };
    for (const Case& c :
         {Case{"leaving", dsLeave}, Case{"dropping", dsDrop}, Case{"cancelling", dsCancel}}) {
        SCOPED_TRACE(c.name);
        TPtr<CTree> before = at(2);
        tree->SetSelection(before);
        TPtr<CDragInfo> info = drag(new CStrList, iStrList);
        EXPECT_TRUE(stepRow(info, 1));
        EXPECT_EQ(tree->GetSelection(), at(1)) << "the highlight";
        // One family fills rows 0 to 4, so row 7 is empty.
        stepRow(info, 7);
        EXPECT_FALSE(tree->GetSelection()) << "below the last row";
        EXPECT_FALSE(stepRow(info, 1)) << "and back";
        EXPECT_FALSE(tree->GetSelection());
        if (c.end == dsLeave) {
            info->SetPoint(new CPoint(2, 2));
            tree->Dragging(info, dsLeave);
        } else if (c.end == dsDrop) {
            owner->notes.log.clear();
            // The drop is taken although the last step over a row was refused.
            EXPECT_TRUE(drop(info, 3));
            // Giving the selection back must not add a notification of its own to the drop's.
            EXPECT_EQ(owner->notes.codes(), std::vector<uint32_t>{WDE_NDROPDATA});
        } else {
            tree->Dragging(info, dsCancel);
        }
        EXPECT_EQ(tree->GetSelection(), before);
        // drop has already ended the cursor; the leaving and cancelling cases have not.
        if (info->GetCursor()->IsShown()) info->GetCursor()->EndDrag();
    }
    // Keys work on the selection again.
    TPtr<CEvent> down = new CEvent(tree.Ptr(), tree.Ptr(), WDE_CMDKEY, nullptr, 0);
    down->SetKey(WDE_DOWN);
    tree->onCmdKey(down);
    // Down moves from the restored row 2 to row 3, which shows that the tree works from the
    // selection it gave back.
    EXPECT_EQ(tree->GetSelection(), at(3));
}

// Another program's drag that leaves without a drop lends nothing to the next drag.
TEST_F(TreeDrags, ADragFromOutsideThatLeavesGivesTheSelectionBack) {
    showFamilies(1);
    tree->SetSelection(at(1));
    TPtr<CDragInfo> outside = new CDragInfo(dragFromOutside, new CStrList, iStrList, false, dsBegin,
                                            TPtr<CImage>(), nullptr, TPtr<CFont>(), 0);
    outside->SetPoint(rowPoint(2));
    tree->Dragging(outside, dsBegin);
    tree->Dragging(outside, dsOver);
    // The point is still on row 2, yet a drag from outside must restore the selection on this
    // leave.
    tree->Dragging(outside, dsLeave);
    EXPECT_EQ(tree->GetSelection(), at(1));
    // A different row from before, so a selection left over from the outside drag would show up as
    // row 1 in the last check.
    tree->SetSelection(at(3));
    TPtr<CDragInfo> info = drag(new CStrList, iStrList);
    EXPECT_TRUE(stepRow(info, 2));
    info->SetPoint(new CPoint(2, 2));
    tree->Dragging(info, dsLeave);
    EXPECT_EQ(tree->GetSelection(), at(3));
    info->GetCursor()->EndDrag();
}

TEST_F(TreeDrags, TextDroppedReachesTheOwnerWithTheNodeUnderIt) {
    showFamilies(1);
    TPtr<CStrList> text = new CStrList;
    text->StrInsert("T", atTail);
    // Row 2 holds p0.0, while row 6 lies below the last row, 4; text is taken in both places.
    for (int32_t r : {2, 6}) {
        SCOPED_TRACE(r);
        TPtr<CDragInfo> info =
            new CDragInfo(dragFromOutside, TPtr<CAtom>(text.Ptr()), iStrList, false, dsDrop,
                          TPtr<CImage>(), nullptr, TPtr<CFont>(), 0);
        info->SetPoint(rowPoint(r));
        owner->notes.log.clear();
        EXPECT_TRUE(tree->Dragging(info, dsDrop));
        ASSERT_EQ(owner->notes.codes(), std::vector<uint32_t>{WDE_NDROPDATA});
        // The owner must get the very list that was dragged, as the pointers are compared.
        EXPECT_EQ(owner->notes.log[0].data1, text.Ptr());
        EXPECT_EQ(owner->notes.log[0].data2, at(r).Ptr());
    }
    // Data of an unknown kind is not taken.
    TPtr<CDragInfo> odd = new CDragInfo(dragFromOutside, TPtr<CAtom>(text.Ptr()), 6, false, dsDrop,
                                        TPtr<CImage>(), nullptr, TPtr<CFont>(), 0);
    // Row 1 holds a node, so the refusal comes from the kind and not from the place.
    odd->SetPoint(rowPoint(1));
    EXPECT_FALSE(tree->Dragging(odd, dsDrop));
    // Nor text said to be a node, as a script may start it.
    TPtr<CDragInfo> posing =
        new CDragInfo(dragFromOutside, TPtr<CAtom>(text.Ptr()), CTreeWindow::dragKindTree, false,
                      dsDrop, TPtr<CImage>(), nullptr, TPtr<CFont>(), 0);
    posing->SetPoint(rowPoint(1));
    // The kind alone would pass, so the tree has to look at the data itself before using it as a
    // node.
    EXPECT_FALSE(tree->Dragging(posing, dsDrop));
    // A null drag info must be answered with true and not be followed.
    EXPECT_TRUE(tree->Dragging(TPtr<CDragInfo>(), dsOver));
}

}  // namespace treedrag_test
