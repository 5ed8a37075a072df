// The tree window: rows and scrolling over a large tree with a hidden root, the row layout
// read back from the pixels, and the notifications that mouse events and keys send to the
// nodes and to an owner that logs every one of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/dc.h"
#include "tests/window/system/simpletest.h"
#include "window/editing/treewind.h"

namespace tree_test {

// Shows CTree nodes in a CTreeWindow that fills an Owner window, drives it with mouse, key, scroll
// and wheel events, and checks rows, selection, pixels and logged notifications. A Node hears of
// its own events first and the Owner next; either takes a notification by returning true for a
// code in its `takes` list, which can stop what would follow. show() has to run before the event
// helpers, as they need the open window and its row height. The helpers call the window's handlers
// directly, so results can be checked at once, while pixels are read after a repaint. The
// environment shuts drawing down once, after the last test.
class DrawingEnvironment : public ::testing::Environment {
public:
    void TearDown() override { gui::ShutdownDrawing(); }
};

// The initialiser runs before main(), so the environment is registered before the tests start.
// GoogleTest takes ownership of the object, and the constant exists just to make this call happen.
const bool environmentAdded = [] {
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);
    return true;
}();

constexpr gui::COLORREF red = gui::RGB(255, 0, 0);
constexpr gui::COLORREF white = gui::RGB(255, 255, 255);

// One notification as it reached a receiver.
struct Seen {
    uint32_t code = 0;
    // Plain pointers, used just to compare addresses with nodes the test itself holds.
    CTree* node = nullptr;
    CTree* node2 = nullptr;
    uintptr_t data1 = 0;
    uintptr_t data2 = 0;
    int32_t value = 0;
};

// Copies the fields out, so that a log entry does not depend on the event afterwards. Fields that
// do not belong to the item's type stay 0 or null, as do all but the code when there is no item.
Seen seenOf(CEvent* event) {
    Seen seen;
    seen.code = event->What();
    CAtom* item = event->Item();
    if (item && item->Isa(iTreeNotify)) {
        seen.node = static_cast<CTreeNotify*>(item)->Node();
        seen.node2 = static_cast<CTreeNotify*>(item)->Node2();
    } else if (item && item->Isa(iNotify)) {
        seen.data1 = uintptr_t(static_cast<CNotify*>(item)->Data1());
        seen.data2 = uintptr_t(static_cast<CNotify*>(item)->Data2());
        seen.value = static_cast<CNotify*>(item)->Value();
    }
    return seen;
}

// Both ends belong to the range. Owner::OnEvent hands anything outside it to CWindow, so such
// codes never reach the log.
bool treeCode(uint32_t code) { return code >= 0x8403 && code <= 0x8432; }

// The owner: logs every tree notification and takes those listed.
class Owner : public CWindow {
public:
    explicit Owner(CReceiver* parent)
        : CWindow(parent, new CRect(100, 100, 300, 200), WDW_POPUP, "owner") {}

    bool OnEvent(CEvent* event) override {
        if (!treeCode(event->What())) return CWindow::OnEvent(event);
        // Logged before `takes` is looked at, so a notification the owner refuses can still be
        // found with saw().
        log.push_back(seenOf(event));
        for (uint32_t code : takes) {
            if (code == event->What()) return true;
        }
        // A tree notification that is not listed ends here as not taken, without going on to
        // CWindow.
        return false;
    }

    // Every code but the paint notifications.
    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> out;
        for (const Seen& s : log) {
            // How many paint notifications arrive depends on repainting, so leaving them out lets
            // a test compare an exact sequence.
            if (s.code != WDE_NGETDISPINFO) out.push_back(s.code);
        }
        return out;
    }
    bool saw(uint32_t code) const {
        for (const Seen& s : log) {
            if (s.code == code) return true;
        }
        return false;
    }

    std::vector<Seen> log;
    // Assigning a new list replaces the old one; an empty list takes nothing.
    std::vector<uint32_t> takes;
};

// A node that is a receiver: logs and takes like the owner.
class Node : public CReceiver {
public:
    explicit Node(const char* text) : CReceiver(nullptr, true) {
        SetText(text);
        SetState(CTree::kVisible);
    }
    // Unlike the owner, a node logs every event it gets, whatever its code, and passes none to a
    // base class.
    bool OnEvent(CEvent* event) override {
        log.push_back(seenOf(event));
        for (uint32_t code : takes) {
            if (code == event->What()) return true;
        }
        return false;
    }
    std::vector<Seen> log;
    std::vector<uint32_t> takes;
};

// State 0 leaves the node closed until SetOpen(). A root made this way is also hidden, while one
// made with kVisible gets row 0.
TPtr<CTree> leaf(const std::string& text) { return new CTree(text.c_str(), 0); }

// A hidden root with `tops` open children of `each` leaves each: tops * (each + 1) rows.
TPtr<CTree> wideTree(int32_t tops, int32_t each) {
    // For example, wideTree(100, 9) gives 100 * 10 = 1000 rows, from "n0" to "n99.8"; the labels
    // count from 0, but GetChild() counts from 1.
    TPtr<CTree> root = new CTree("root", 0);
    for (int32_t i = 0; i < tops; ++i) {
        TPtr<CTree> top = leaf("n" + std::to_string(i));
        for (int32_t j = 0; j < each; ++j) {
            top->AddChild(leaf("n" + std::to_string(i) + "." + std::to_string(j)), atTail);
        }
        top->SetOpen(true);
        root->AddChild(top, atTail);
    }
    root->SetOpen(true);
    return root;
}

class TreeTest : public simpletest::PaintingTest {
protected:
    void SetUp() override {
        PaintingTest::SetUp();
        owner = new Owner(app);
        owner->SetColors(simpletest::colorOf(simpletest::black), simpletest::colorOf(white), false);
        ASSERT_TRUE(owner->Open());
    }

    void TearDown() override {
        // The tree is a child window of the owner, so it closes first. It is null in a test that
        // never called show().
        if (tree) tree->Close();
        tree = nullptr;
        owner->Close();
        owner = nullptr;
        PaintingTest::TearDown();
    }

    // A tree window filling the owner, black on white, selection white on red.
    void show(TPtr<CTree> root) {
        // Replaces the window held before without closing it, so a test that calls show() again
        // closes the old one first.
        tree = new CTreeWindow(owner, new CRect(0, 0, 300, 200), WDW_CHILD, root, "tree");
        tree->SetColors(simpletest::colorOf(simpletest::black), simpletest::colorOf(white), false);
        tree->SetMarkColors(simpletest::colorOf(white), simpletest::colorOf(red), false);
        ASSERT_TRUE(tree->Open());
        pump();
        // rows() divides by this height, and mouseRow() needs it to hit the intended row.
        ASSERT_GT(tree->GetRowHeight(), 0);
    }

    // Counts whole rows only: at a row height of 16, 200 pixels give 12 and the half row left over
    // is dropped.
    int32_t rows() const { return 200 / tree->GetRowHeight(); }

    // An event at a client point of the tree window (events carry screen places).
    void mouse(uint32_t what, int32_t x, int32_t y, uint32_t mods = 0) {
        TPtr<CPoint> point = new CPoint(x, y);
        // Changes the point in place; the rectangle below then carries the screen place in its
        // left and top, with no size.
        tree->ClientToScreen(point);
        TPtr<CEvent> event = new CEvent(tree.Ptr(), tree.Ptr(), what, nullptr, 0);
        event->SetRect(new CRect(point->X(), point->Y(), 0, 0));
        event->SetMods(mods);
        tree->unEvent(event);
    }
    // The middle of row r's label.
    void mouseRow(uint32_t what, int32_t r, int32_t x = 30) {
        // r counts from the top of the window, not of the tree, so it names another node once the
        // view is scrolled. At a row height of 16, row 2 is hit at y = 40. An x of 18 hits the box
        // of a level 1 node instead of its label.
        mouse(what, x, r * tree->GetRowHeight() + tree->GetRowHeight() / 2);
    }

    void key(uint32_t code, uint32_t mods = 0) {
        CEvent event(tree.Ptr(), tree.Ptr(), WDE_CMDKEY, nullptr, 0);
        event.SetKey(code);
        event.SetMods(mods);
        // Goes straight to the handler, past the queue and the key translation.
        tree->onCmdKey(&event);
    }

    void scroll(uint32_t how, uintptr_t arg = 0) {
        CEvent event(tree.Ptr(), tree.Ptr(), WDE_VSCROLL, nullptr, arg);
        // The kind of scroll travels in the modifiers and the thumb's row in the argument: 0 and 1
        // move by a line up and down, 2 and 3 by a page, and 4 and 5 go to the given row.
        event.SetMods(how);
        tree->onVScroll(&event);
    }

    // Rows below the top of the page: 0 for the top row, rows() - 1 for the bottom one.
    int32_t rowOf(TPtr<CTree> node) { return node->WhereVisible(tree->GetTopVisible()); }

    TPtr<Owner> owner;
    TPtr<CTreeWindow> tree;
};

// ---- rows and scrolling ----

TEST_F(TreeTest, RowsOfAThousandNodesUnderAHiddenRoot) {
    TPtr<CTree> root = wideTree(100, 9);
    show(root);
    EXPECT_EQ(tree->NumberVisible(), 1000);
    EXPECT_EQ(tree->GetFirstVisible(), root->GetChild(1));
    // A newly opened tree has its root selected, even a hidden root that has no row.
    EXPECT_EQ(tree->GetSelection(), root);
    EXPECT_EQ(tree->GetTopVisible(), root->GetChild(1));

    // One row past the bottom row still counts as on the page; the next does not.
    TPtr<CTree> bottom = tree->GetBtmVisible();
    EXPECT_EQ(rowOf(bottom), rows() - 1);
    TPtr<CTree> below = tree->GetNextVisible(bottom);
    ASSERT_TRUE(below);
    EXPECT_FALSE(tree->GetNextVisible(below));
    // Two rows on from the bottom still gives a node, though one step from `below` gives none: the
    // limit applies to the node started from, not to the one reached.
    EXPECT_EQ(tree->GetNextVisible(bottom, 2), below->GetNextVisible());
    EXPECT_EQ(tree->GetPrevVisible(root, 3), TPtr<CTree>());
    EXPECT_EQ(tree->GetLastVisible(bottom)->GetText(), "n99.8");
}

TEST_F(TreeTest, ScrollingStaysWithinTheRows) {
    show(wideTree(100, 9));
    // The highest top row is the one that puts the last node in the bottom row: with 12 rows on
    // the page, 988.
    const int32_t highest = 1000 - rows();
    struct Case {
        const char* name;
        uint32_t how;
        uintptr_t arg;
        int32_t top;
    } cases[] = {
        {"line up at the top", 0, 0, 0},
        {"line down", 1, 0, 1},
        {"page down", 3, 0, 1 + rows()},
        {"thumb", 5, 500, 500},
        {"thumb past the end", 5, 5000, highest},
        {"page down at the end", 3, 0, highest},
        {"page up", 2, 0, highest - rows()},
        {"thumb to the top", 4, 0, 0},
        {"unknown code", 9, 0, 0},
    };
    // The cases run in order on one window, each from where the last stopped: a page down after
    // the line down gives 1 + rows(), and the unknown code has to leave row 0 as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll(c.how, c.arg);
        EXPECT_EQ(tree->GetTopRow(), c.top);
        // The row number and the top node have to move together; this measures the node's own
        // distance from the first row.
        EXPECT_EQ(tree->GetTopVisible()->WhereVisible(tree->GetFirstVisible()), c.top);
    }
}

TEST_F(TreeTest, WheelTurnsScrollWholeNotchesOnly) {
    show(wideTree(100, 9));
    tree->SetWheelScroll(6);
    scroll(5, 100);
    // 119 is one short of a notch, so nothing moves and the 119 is kept. The next 1 completes it
    // and scrolls 6 rows up, 100 to 94; -240 is two notches down, 94 to 106.
    CEvent event(tree.Ptr(), tree.Ptr(), WDE_MOUSEWHEEL, nullptr, 119);
    tree->onMouseWheel(&event);
    EXPECT_EQ(tree->GetTopRow(), 100);
    EXPECT_EQ(tree->GetWheelDelta(), 119);
    event.SetArg(1);
    tree->onMouseWheel(&event);
    EXPECT_EQ(tree->GetTopRow(), 94);
    EXPECT_EQ(tree->GetWheelDelta(), 0);
    event.SetArg(uintptr_t(-240));
    tree->onMouseWheel(&event);
    EXPECT_EQ(tree->GetTopRow(), 106);
}

// ---- painting ----

// The first column of the selection colour in the row, -1 when the row has none.
int32_t redStart(const gui::test::Pixels& p, int32_t y) {
    for (int32_t x = 0; x < p.width; ++x) {
        if (p.ColorAt(x, y) == red) return x;
    }
    return -1;
}

TEST_F(TreeTest, LabelPlaceWithAndWithoutStatusImages) {
    tltest::ScratchDir dir;
    // The image is solid blue, so its pixels cannot be mistaken for the red that redStart() looks
    // for.
    canvastest::WriteImage(dir / "a.bmp", 16, 16,
                           [](int32_t, int32_t) { return gui::RGB(0, 0, 255); });
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    TPtr<CTree> child = leaf("child");
    root->AddChild(child, atTail);
    root->SetOpen(true);
    show(root);
    const int32_t y = tree->GetRowHeight() / 2;
    struct Case {
        const char* name;
        bool status;
        bool list;
        uint32_t statusImage;
        int32_t label;
    } cases[] = {
        {"status slot, no list", true, false, 0, 22},
        {"node slot, no list", false, false, 0, 22},
        {"node slot, missing status image", false, true, 2, 22 + 16},
        {"node slot, status image", false, true, 1, 26 + 32},
        {"status slot with list", true, true, 0, 4 + 16 + 4 + 14},
    };
    TPtr<CImgList> list = new CImgList;
    // The list holds this one image and status images count from 1, so number 1 is found and
    // number 2 is the missing one.
    ASSERT_TRUE(list->ImgInsert((dir / "a.bmp").c_str(), atTail));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, because the image list and the status setting would
        // otherwise carry over to the next.
        tree = nullptr;
        show(root);
        tree->SetShowStatus(c.status);
        // The status image belongs to the root, which outlives the window, so it is set again for
        // every case, to 0 as well.
        ASSERT_TRUE(root->SetStatusImage(c.statusImage));
        if (c.list) tree->SetImageList(list);
        tree->Invalidate(TPtr<CRect>(), true);
        gui::test::Pixels p = shown(tree);
        keep(p, c.name);
        // The label's opaque background shows where the label starts.
        EXPECT_EQ(redStart(p, y + (c.list ? 1 : 0)), c.label);
        tree->Close();
    }
}

TEST_F(TreeTest, SelectedRowColoursAndABlankRowForAHandledPaint) {
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    TPtr<Node> quiet = new Node("quiet");
    // Taking the paint notification means the node answers for drawing its own row, so the window
    // draws nothing there.
    quiet->takes = {WDE_NGETDISPINFO};
    root->AddChild(leaf("first"), atTail);
    root->AddChild(TPtr<CTree>(quiet.Ptr()), atTail);
    root->SetOpen(true);
    show(root);
    const int32_t h = tree->GetRowHeight();
    gui::test::Pixels p = shown(tree);
    keep(p, "tree_selected_root");
    // The root row: its label on red, the rest of the row white.
    EXPECT_EQ(redStart(p, h / 2), 22);
    // x = 250 lies well past the short label: the selection colours the label, not the whole row.
    EXPECT_EQ(p.ColorAt(250, h / 2), white);
    // Row 1 unselected: no red.
    EXPECT_EQ(redStart(p, h + h / 2), -1);

    tree->SetSelection(quiet);
    tree->Invalidate(TPtr<CRect>(), true);
    p = shown(tree);
    // The node that took the paint notification left its row blank, selection and all.
    EXPECT_EQ(redStart(p, 2 * h + h / 2), -1);
    bool inked = false;
    // Looks for any ink across the full width, 4 pixels into row 2; missing red alone would not
    // show that the text was left out too.
    for (int32_t x = 0; x < 300; ++x) inked = inked || simpletest::inked(p.ColorAt(x, 2 * h + 4));
    EXPECT_FALSE(inked);
    EXPECT_TRUE(owner->saw(WDE_NGETDISPINFO));
}

TEST_F(TreeTest, ThePlusBarOnlyOnClosedNodesWithChildren) {
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    TPtr<CTree> closed = leaf("closed");
    closed->AddChild(leaf("hidden"), atTail);
    TPtr<CTree> open = leaf("open");
    open->AddChild(leaf("inner"), atTail);
    open->SetOpen(true);
    root->AddChild(closed, atTail);
    root->AddChild(open, atTail);
    root->AddChild(leaf("leaf"), atTail);
    root->SetOpen(true);
    // The rows are root 0, closed 1, open 2, inner 3 and leaf 4; "hidden" has no row because its
    // parent is closed.
    show(root);
    const int32_t h = tree->GetRowHeight();
    gui::test::Pixels p = shown(tree);
    keep(p, "tree_boxes");
    // Level 1 rows: the box at x = 4 + 9; the plus bar at x + 4 from the box top + 2.
    const int32_t bx = 4 + 9;
    // The box is 10 pixels high and centred in its row. At a row height of 16 it starts 3 pixels
    // down, so row 1 is sampled at y = 16 + 3 + 3 = 22. The pixel is black where the plus has its
    // upright bar and white in the box of an open node.
    auto sign = [&](int32_t row) { return p.ColorAt(bx + 4, row * h + (h - 10) / 2 + 3); };
    // Samples the left edge halfway down the box, which is grey on any node with children, open or
    // closed.
    auto outline = [&](int32_t row) { return p.ColorAt(bx, row * h + (h - 10) / 2 + 5); };
    EXPECT_EQ(sign(1), gui::RGB(0, 0, 0));
    EXPECT_EQ(sign(2), white);
    EXPECT_EQ(outline(2), gui::RGB(128, 128, 128));
    EXPECT_NE(outline(4), gui::RGB(128, 128, 128));  // the leaf: no box
}

TEST_F(TreeTest, ItemRectAboveTheTopRowIsEmpty) {
    TPtr<CTree> root = wideTree(100, 9);
    show(root);
    TPtr<CRect> rect;
    ASSERT_TRUE(tree->GetItemRect(root->GetChild(1), true, rect));
    EXPECT_EQ(rect->Left(), 22 + 0);
    scroll(5, 50);
    // Row 0 now lies 50 rows above the page. The rectangle still held the values of the first
    // call, so the zeros below show that a failed call clears it.
    EXPECT_FALSE(tree->GetItemRect(root->GetChild(1), true, rect));
    EXPECT_EQ(rect->Left(), 0);
    EXPECT_EQ(rect->Top(), 0);
    EXPECT_EQ(rect->Wide(), 0);
    EXPECT_EQ(rect->High(), 0);
}

// ---- events ----

TEST_F(TreeTest, MouseEventsOverANodeReachTheNodeAndTheOwner) {
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    TPtr<Node> node = new Node("node");
    root->AddChild(TPtr<CTree>(node.Ptr()), atTail);
    root->SetOpen(true);
    show(root);
    struct Case {
        const char* name;
        uint32_t what;
        uintptr_t script;
    } cases[] = {
        {"move", WDE_MOUSEMOVE, 0},
        {"middle press", WDE_MMBDOWN, WDS_MMBDOWN},
        {"right double click", WDE_RMBDBLCLK, WDS_LMBDBLCLK},
        {"left double click", WDE_LMBDBLCLK, WDS_LMBDBLCLK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->log.clear();
        owner->log.clear();
        mouseRow(c.what, 1);
        // Stops the test here if nothing was logged, since the lines below read entry 0.
        ASSERT_FALSE(node->log.empty());
        EXPECT_EQ(node->log[0].code, WDE_NNODEMOUSE);
        EXPECT_EQ(node->log[0].data1, uintptr_t(node.Ptr()));
        // The script code differs from the window event: both double clicks carry WDS_LMBDBLCLK,
        // and a move carries 0.
        EXPECT_EQ(node->log[0].data2, c.script);
        // The value too: a topic reads its script event from there.
        EXPECT_EQ(node->log[0].value, int32_t(c.script));
        ASSERT_FALSE(owner->log.empty());
        EXPECT_EQ(owner->log[0].code, WDE_NNODEMOUSE);
        EXPECT_EQ(owner->log[0].data2, c.script);
        EXPECT_EQ(tree->GetTarget(), node);
    }
    // A node that takes it keeps it from the owner, and the event goes no further.
    node->takes = {WDE_NNODEMOUSE};
    owner->log.clear();
    mouseRow(WDE_LMBDOWN, 1);
    EXPECT_TRUE(owner->log.empty());
    // The press was taken before it could select row 1, so the selection is still the root's.
    EXPECT_EQ(tree->GetSelection(), root);
    // Below the last row there is no node.
    mouseRow(WDE_MOUSEMOVE, 5);
    EXPECT_FALSE(tree->GetTarget());
}

TEST_F(TreeTest, LeftPressSelectsQuietlyAndALabelClickNotifies) {
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    TPtr<CTree> a = leaf("alpha");
    TPtr<Node> b = new Node("beta");
    root->AddChild(a, atTail);
    root->AddChild(TPtr<CTree>(b.Ptr()), atTail);
    root->SetOpen(true);
    show(root);
    // The press alone moves the selection, with no changing or changed notification; those come
    // with the release.
    mouseRow(WDE_LMBDOWN, 1);
    EXPECT_EQ(tree->GetSelection(), a);
    EXPECT_TRUE(owner->saw(WDE_NLMBDOWN));
    EXPECT_FALSE(owner->saw(WDE_NSELCHANGING));
    EXPECT_FALSE(owner->saw(WDE_NSELCHANGED));

    owner->log.clear();
    mouseRow(WDE_LMBUP, 2);
    EXPECT_EQ(tree->GetSelection(), b);
    EXPECT_EQ(owner->codes(), (std::vector<uint32_t>{WDE_NNODEMOUSE, WDE_NLMBUP, WDE_NSELCHANGING,
                                                     WDE_NSELCHANGED}));
    // Index 2 counts in the full log, where paint notifications are kept too. It matches the third
    // code above as long as nothing repaints between the clear and this line.
    EXPECT_EQ(owner->log[2].node, a.Ptr());
    EXPECT_EQ(owner->log[2].node2, b.Ptr());

    // A node that refuses to lose the selection keeps it.
    b->takes = {WDE_NSELLOSING};
    owner->log.clear();
    mouseRow(WDE_LMBUP, 1);
    EXPECT_EQ(tree->GetSelection(), b);
    EXPECT_FALSE(owner->saw(WDE_NSELCHANGING));
    // An owner that refuses the change keeps it too.
    b->takes.clear();
    owner->takes = {WDE_NSELCHANGING};
    mouseRow(WDE_LMBUP, 1);
    EXPECT_EQ(tree->GetSelection(), b);
    EXPECT_FALSE(owner->saw(WDE_NSELCHANGED));
}

TEST_F(TreeTest, AClickOnTheBoxTogglesTheNode) {
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    TPtr<CTree> a = leaf("alpha");
    a->AddChild(leaf("inner"), atTail);
    root->AddChild(a, atTail);
    root->SetOpen(true);
    show(root);
    // x = 4 + 9 + 5 = 18 is the middle of the level 1 box, which starts at 13 and is 10 wide. The
    // three rows counted afterwards are the root, alpha and inner.
    mouseRow(WDE_LMBUP, 1, 4 + 9 + 5);
    EXPECT_TRUE(a->IsOpen());
    EXPECT_EQ(tree->NumberVisible(), 3);
    EXPECT_TRUE(owner->saw(WDE_NNODEEXPANDING));
    EXPECT_TRUE(owner->saw(WDE_NNODEEXPANDED));
    // An owner refusing the change keeps the node as it is.
    owner->takes = {WDE_NNODEEXPANDING};
    // This click would close the open node, but the owner takes WDE_NNODEEXPANDING, so it stays
    // open.
    mouseRow(WDE_LMBUP, 1, 4 + 9 + 5);
    EXPECT_TRUE(a->IsOpen());
}

TEST_F(TreeTest, NavigationKeys) {
    TPtr<CTree> root = wideTree(100, 9);
    show(root);
    TPtr<CTree> first = tree->GetFirstVisible();
    tree->SetSelection(first);

    key(WDE_END);
    EXPECT_EQ(tree->GetSelection()->GetText(), "n99.8");
    EXPECT_EQ(rowOf(tree->GetSelection()), rows() - 1);
    EXPECT_EQ(tree->GetTopRow(), 1000 - rows());
    owner->log.clear();
    // End on the last row sends nothing, whereas Home repeated on the first row below still
    // reports a changed selection.
    key(WDE_END);
    EXPECT_FALSE(owner->saw(WDE_NSELCHANGING));

    key(WDE_HOME);
    EXPECT_EQ(tree->GetSelection(), first);
    EXPECT_EQ(tree->GetTopRow(), 0);
    owner->log.clear();
    key(WDE_HOME);
    EXPECT_TRUE(owner->saw(WDE_NSELCHANGED));

    key(WDE_PAGEDOWN);
    // A page down moves the selection by a full page: from row 0 to row rows(), one row past the
    // page that was showing.
    EXPECT_EQ(tree->GetSelection()->WhereVisible(first), rows());
    key(WDE_PAGEUP);
    EXPECT_EQ(tree->GetSelection(), first);

    // Up with the selection in row 3 keeps it in row 3 and scrolls; in row 6 it moves.
    scroll(5, 100);
    struct Case {
        const char* name;
        int32_t row;
        int32_t rowAfter;
        int32_t topAfter;
    } cases[] = {{"row 3", 3, 3, 99}, {"row 6", 6, 5, 100}};
    // From top row 100, Up in row 3 goes from tree row 103 to 102 while the top goes to 99, so it
    // is still row 3. In row 6 it goes from 106 to 105, and the top stays at 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll(5, 100);
        tree->SetSelection(tree->GetNextVisible(tree->GetTopVisible(), c.row));
        key(WDE_UP);
        EXPECT_EQ(rowOf(tree->GetSelection()), c.rowAfter);
        EXPECT_EQ(tree->GetTopRow(), c.topAfter);
    }
}

// A small tree fits the page: its first row, never the hidden root, stays the top row.
TEST_F(TreeTest, AHiddenRootIsNeverTheTopRowOfATreeThatFits) {
    TPtr<CTree> root = wideTree(3, 1);
    show(root);
    for (bool centre : {true, false}) {
        // The root has no row of its own, so asking to see it must not put it on top, centred or
        // not.
        tree->EnsureVisible(root, 0, centre);
        EXPECT_EQ(tree->GetTopVisible(), root->GetChild(1));
    }
    TPtr<CRect> rect;
    ASSERT_TRUE(tree->GetItemRect(root->GetChild(2), true, rect));
    // Each top node has one open leaf, so n0 and n0.0 fill rows 0 and 1 and the second child
    // starts in row 2. The click below has to find the same node there.
    EXPECT_EQ(rect->Top(), 2 * tree->GetRowHeight());
    mouseRow(WDE_LMBDOWN, 2);
    mouseRow(WDE_LMBUP, 2);
    EXPECT_EQ(tree->GetSelection(), root->GetChild(2));
}

TEST_F(TreeTest, BackSpaceAndLeftUnderAHiddenRoot) {
    TPtr<CTree> root = wideTree(3, 2);
    show(root);
    TPtr<CTree> second = root->GetChild(2);
    tree->SetSelection(second);
    owner->log.clear();
    key(WDE_BACKSPACE);
    // The parent is the hidden root, so BackSpace has nowhere to go: the selection stays and no
    // change is announced.
    EXPECT_EQ(tree->GetSelection(), second);
    EXPECT_FALSE(owner->saw(WDE_NSELCHANGING));
    // Left closes an open node, then goes to the parent: the hidden root gives way to its
    // first row.
    key(WDE_LEFT);
    EXPECT_FALSE(second->IsOpen());
    key(WDE_LEFT);
    EXPECT_TRUE(owner->saw(WDE_NSELCHANGED));
    EXPECT_EQ(tree->GetSelection(), root->GetChild(1));
    // A child's BackSpace goes to its parent.
    tree->SetSelection(root->GetChild(1)->GetChild(2));
    key(WDE_BACKSPACE);
    EXPECT_EQ(tree->GetSelection(), root->GetChild(1));
    // Right opens a closed node, then steps into it.
    key(WDE_RIGHT, WDK_SHIFT);
    pump();
    // Shift and Right left the node open, so a plain Right now steps to its first child instead of
    // opening it.
    key(WDE_RIGHT);
    EXPECT_EQ(tree->GetSelection(), root->GetChild(1)->GetChild(1));
}

TEST_F(TreeTest, CommandKeysTakenByTheOwnerDoNothing) {
    TPtr<CTree> root = wideTree(3, 2);
    show(root);
    tree->SetSelection(tree->GetFirstVisible());
    for (uint32_t code : {WDE_NCMDKEY, WDE_NKEYDOWN}) {
        SCOPED_TRACE(code);
        // Replaces the code of the round before, so each notification is shown to stop the key by
        // itself.
        owner->takes = {code};
        key(WDE_END);
        EXPECT_EQ(tree->GetSelection(), tree->GetFirstVisible());
    }
}

// ---- faults mended ----

// A runtime whose "System" global exists, so rows are published to scripts.
class PaintingZintra : public wdtest::FakeZintra {
public:
    uintptr_t GetGlobal(const char* name) override {
        // Records the published row info at the moment of each look-up, when the info of the row
        // painted before has to be gone already.
        seenInfo.push_back(CSystem::GetInstance()->NodeInfo());
        return std::string(name) == "System" ? 1 : 0;
    }
    std::vector<CNodeInfo*> seenInfo;
};

TEST_F(TreeTest, TheRowInfoIsWithdrawnAfterAScriptPaintedTheRow) {
    TPtr<PaintingZintra> scripts = new PaintingZintra;
    // Has to be in place before show(), so that the window paints with this runtime.
    system->Zintra(scripts);
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    root->AddChild(leaf("a"), atTail);
    root->SetOpen(true);
    for (bool handled : {true, false}) {
        SCOPED_TRACE(handled);
        // The info has to be withdrawn whether or not the script says it handled the row, so both
        // answers are tried.
        scripts->answer = handled;
        show(root);
        ASSERT_TRUE(tree->SetEventModule("rows"));
        tree->SetEventProc(tree, WDS_PAINTNODE, "paintNode");
        // Drops the runs recorded so far, so the repaint alone is counted: one run for each of the
        // two rows.
        scripts->runs.clear();
        tree->Invalidate(TPtr<CRect>(), true);
        pump();
        EXPECT_EQ(scripts->runs.size(), 2u);
        EXPECT_EQ(system->NodeInfo(), nullptr);
        // Every row found the info of the row before withdrawn.
        for (CNodeInfo* info : scripts->seenInfo) EXPECT_EQ(info, nullptr);
        tree->Close();
    }
    // Gives the system its usual runtime back, as the local one goes away when the test ends.
    system->Zintra(runtime);
}

TEST_F(TreeTest, LongLabelsAreDrawnCut) {
    TPtr<CTree> root = new CTree(std::string(100 * 1024, 'W').c_str(), CTree::kVisible);
    // The two bytes of the last letter come after 1500 others, so a cut at 1023 bytes falls among
    // the x's and never splits it.
    root->AddChild(leaf(std::string(1500, 'x') + "\xC3\xA9"), atTail);
    root->SetOpen(true);
    show(root);
    gui::test::Pixels p = shown(tree);
    keep(p, "tree_long_labels");
    // The root is selected, so its label is on red; red this close to the right edge shows that
    // the cut label still reaches across the window.
    EXPECT_EQ(p.ColorAt(p.width - 2, tree->GetRowHeight() / 2), red);
    TPtr<CRect> rect;
    ASSERT_TRUE(tree->GetItemRect(root, true, rect));
    // Measured as drawn: the first 1023 bytes.
    EXPECT_EQ(rect->Wide(), font->GetTextWide(std::string(1023, 'W').c_str(), -1));
}

TEST_F(TreeTest, ADeepTreeNeedsNoRecursion) {
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    CTree* at = root.Ptr();
    for (int32_t level = 0; level < 10000; ++level) {
        TPtr<CTree> child = leaf("d" + std::to_string(level));
        at->AddChild(child, atTail);
        // The plain pointer stays valid after `child` goes out of scope, because the node is held
        // by its parent once it has been added.
        at = child.Ptr();
    }
    root->OpenTree();
    show(root);
    // The root and 10000 levels below it, with one node on each and all of them open.
    EXPECT_EQ(tree->NumberVisible(), 10001);
    tree->SetSelection(root);
    key(WDE_END);
    EXPECT_EQ(tree->GetSelection()->GetText(), "d9999");
    pump();
    key(WDE_LEFT, WDK_SHIFT);
    // Shift and Left was pressed on the deepest node, yet just the root and d0 are left: the
    // closing reaches up the whole chain to the node below the root.
    EXPECT_EQ(tree->NumberVisible(), 2);
}

TEST_F(TreeTest, TheFactoryMakesATreeWindow) {
    // The window is made but never opened, and `tree` stays null, so TearDown has only the owner
    // to close.
    TPtr<CWindow> window =
        CWindow::NewWindow(owner, wkTreeWindow, new CRect(0, 0, 50, 50), WDW_CHILD, "t");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->Isa(iTreeWindow));
    EXPECT_EQ(window->Ima(), 181);
    // WDW_CHILD was the only attribute passed in, so the vertical scroll bar is the tree window's
    // own addition.
    EXPECT_TRUE(window->GetAttributes() & WDW_VSCROLL);
}

}  // namespace tree_test
