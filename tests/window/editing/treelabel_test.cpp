// Editing a tree node's label in place, and the tip that shows a long label: the editor's
// width, what Return sends and when the editor goes, nodes that refuse, keys that reach the
// tree (also while its tip shows, or after a double click opened another window), and the
// tip's times on the test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/input.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/window/editing/treefixture.h"

namespace treelabel_test {

using treefix::leaf;
using treefix::Node;

class TreeLabels : public treefix::TreeFixture {
protected:
    // A hidden root over the given leaves.
    TPtr<CTree> rootOf(const std::vector<TPtr<CTree>>& leaves) {
        TPtr<CTree> root = new CTree("root", 0);
        for (const TPtr<CTree>& node : leaves) root->AddChild(node, atTail);
        return root;
    }

    int32_t childWindows() const { return tree->CList::Number(); }

    void activate() {
        CEvent::Send(tree.Ptr(), tree.Ptr(), WDE_ACTIVATE, nullptr, 0);
        ASSERT_TRUE(tree->IsActive());
        ASSERT_EQ(app->GetKeyFocus(), tree.Ptr());
    }

    // Moves the pointer onto row r, then lets the clock run in steps of the timer until
    // `until` milliseconds have passed; the times (since the pointer came to rest) at which
    // a tip was there, as runs [shown, hidden).
    std::vector<int32_t> tipTimes(int32_t r, int32_t until) {
        TPtr<CPoint> at = rowPoint(r);
        gui::test::MouseMove(at->X(), at->Y());
        pump();
        uint32_t now = GetTicks();
        std::vector<int32_t> changes;
        bool shown = false;
        uint32_t rested = 0;
        for (int32_t t = 0; t <= until + 20; t += 10) {
            tickTo(now += 10);
            pump();
            if (!rested && tree->resting()) rested = now;
            if (bool(tree->tip()) != shown) {
                shown = !shown;
                changes.push_back(int32_t(now - rested));
            }
        }
        return changes;
    }
};

TEST_F(TreeLabels, TheEditorIsHalfAgainAsWideAsTheLabelAndAtLeast200) {
    TPtr<CTree> shortNode = leaf("ab");
    TPtr<CTree> longNode = leaf(std::string(40, 'm'));
    show(rootOf({shortNode, longNode}));
    // A label exactly 160 pixels wide, found among mixes of two letters.
    TPtr<CTree> exact = leaf("");
    tree->GetRoot()->AddChild(exact, atTail);
    TPtr<CRect> rect;
    bool found = false;
    for (int32_t n = 0; n < 40 && !found; ++n) {
        for (int32_t m = 0; m < 80 && !found; ++m) {
            exact->SetText((std::string(size_t(n), 'm') + std::string(size_t(m), 'i')).c_str());
            found = tree->GetItemRect(exact, true, rect) && rect->Wide() == 160;
        }
    }
    ASSERT_TRUE(found);
    struct Case {
        const char* name;
        TPtr<CTree> node;
        int32_t wide;
    };
    ASSERT_TRUE(tree->GetItemRect(longNode, true, rect));
    const int32_t longWide = (rect->Wide() + 4) + (rect->Wide() + 4) / 2;
    ASSERT_GT(longWide, 200);
    const Case cases[] = {
        {"short", shortNode, 200}, {"160 pixels", exact, 246}, {"long", longNode, longWide}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->BeginLabelEdit(c.node);
        ASSERT_TRUE(tree->editor());
        ASSERT_TRUE(tree->GetItemRect(c.node, true, rect));
        TPtr<CRect> place = tree->editor()->GetWindowRect();
        EXPECT_EQ(place->Wide(), c.wide);
        EXPECT_EQ(place->Left(), rect->Left());
        EXPECT_EQ(place->Top(), rect->Top());
        EXPECT_EQ(tree->editor()->GetText(), c.node->GetText());
        EXPECT_EQ(tree->editor()->GetMarkEnd(), int16_t(c.node->GetText().size()));
        EXPECT_EQ(app->GetKeyFocus(), tree->editor());
        if (c.node == shortNode) keep(shown(tree.Ptr()), "tree_edit");
        tree->EndLabelEdit();
        EXPECT_FALSE(tree->editor());
    }
    EXPECT_EQ(childWindows(), 0) << "every editor left the tree";
}

// The editor ends the edit from inside its own Return handling: it stays alive until that
// handling has returned, and then leaves the tree.
TEST_F(TreeLabels, ReturnWithoutAChangeEndsTheEditAndLeavesTheTextAlone) {
    TPtr<CTree> node = leaf("label");
    show(rootOf({node, leaf("other")}));
    tree->BeginLabelEdit(node);
    CMyEdit* editor = tree->editor();
    ASSERT_TRUE(editor);
    ASSERT_EQ(childWindows(), 1);
    owner->notes.log.clear();
    cmdKey(editor, WDE_RETURN);
    EXPECT_FALSE(tree->editor());
    EXPECT_EQ(childWindows(), 0);
    EXPECT_EQ(node->GetText(), "label");
    // The end passes up from the editor, then the owner is told; Return then reaches the tree.
    std::vector<uint32_t> ends;
    for (uint32_t code : owner->notes.codes()) {
        if (code == WDE_NBEGINLABELEDIT || code == WDE_NENDLABELEDIT) ends.push_back(code);
    }
    EXPECT_EQ(ends, (std::vector<uint32_t>{WDE_NBEGINLABELEDIT, WDE_NENDLABELEDIT}));
    EXPECT_EQ(owner->notes.find(WDE_NENDLABELEDIT)->node, node.Ptr());
    EXPECT_TRUE(owner->notes.find(WDE_NCMDKEY));
    EXPECT_NE(app->GetKeyFocus(), static_cast<CReceiver*>(editor));
}

TEST_F(TreeLabels, ATypedLabelReplacesTheNodesText) {
    TPtr<CTree> node = leaf("old");
    show(rootOf({node}));
    tree->BeginLabelEdit(node);
    ASSERT_TRUE(tree->editor());
    TPtr<CEvent> typed = new CEvent(tree->editor(), tree->editor(), WDE_KEYDOWN, nullptr, 0);
    typed->SetKey('z');
    tree->editor()->unEvent(typed);
    ASSERT_EQ(tree->editor()->GetText(), "z");
    cmdKey(tree->editor(), WDE_RETURN);
    EXPECT_EQ(node->GetText(), "z");
    EXPECT_EQ(childWindows(), 0);
}

TEST_F(TreeLabels, ANodeThatRefusesIsNeverEditedAndTheOwnerIsNotAsked) {
    TPtr<Node> node = new Node("topic");
    node->notes.takes = {WDE_NBEGINLABELEDIT};
    show(rootOf({TPtr<CTree>(node.Ptr())}));
    owner->notes.log.clear();
    tree->EditLabel(TPtr<CTree>(node.Ptr()));
    EXPECT_FALSE(tree->editor());
    EXPECT_EQ(childWindows(), 0);
    EXPECT_TRUE(node->notes.find(WDE_NBEGINLABELEDIT));
    EXPECT_FALSE(owner->notes.find(WDE_NBEGINLABELEDIT));
    tree->BeginLabelEdit(TPtr<CTree>());
    EXPECT_FALSE(tree->editor());
}

TEST_F(TreeLabels, CommandKeysInTheEditorMoveTheTreesSelection) {
    TPtr<CTree> first = leaf("first");
    TPtr<CTree> second = leaf("second");
    show(rootOf({first, second}));
    tree->SetSelection(first);
    tree->BeginLabelEdit(first);
    ASSERT_TRUE(tree->editor());
    cmdKey(tree->editor(), WDE_DOWN);
    EXPECT_EQ(tree->GetSelection(), second);
    EXPECT_TRUE(tree->editor() && tree->editor()->IsOpen());
    EXPECT_EQ(tree->editor()->GetText(), "first");
    tree->EndLabelEdit();
}

TEST_F(TreeLabels, TheTipShowsAfter50AndClosesFrom500Milliseconds) {
    const std::string longText(80, 'w');
    show(rootOf({leaf("short"), leaf(longText)}));
    activate();
    EXPECT_FALSE(tree->timer()) << "no timer before the pointer comes";
    EXPECT_EQ(tipTimes(2, 600), (std::vector<int32_t>{50, 500}));
    ASSERT_TRUE(tree->timer());
    EXPECT_EQ(tree->timer()->GetInterval(), 10u);
    // A label that fits shows no tip.
    EXPECT_TRUE(tipTimes(1, 100).empty());
    // The pointer leaves: the timer stops.
    gui::test::MouseMove(5, 5);
    pump();
    tickTo(GetTicks() + 10);
    pump();
    EXPECT_FALSE(tree->timer());
    EXPECT_FALSE(tree->resting());
}

TEST_F(TreeLabels, TheTipShowsATextAReceiverGives) {
    TPtr<Node> node = new Node("fits");
    node->notes.tip = "given by the node";
    show(rootOf({TPtr<CTree>(node.Ptr())}));
    activate();
    TPtr<CPoint> at = rowPoint(1);
    gui::test::MouseMove(at->X(), at->Y());
    pump();
    for (int32_t t = 0; t < 8 && !tree->tip(); ++t) {
        tickTo(GetTicks() + 10);
        pump();
    }
    ASSERT_TRUE(tree->tip());
    EXPECT_EQ(tree->tip()->GetText(), "given by the node");
    EXPECT_FALSE(owner->notes.find(WDE_NLABELTIP)) << "the node answered";
    keep(gui::test::ReadWindow(tree->tip()->GetWindowPtr()), "tree_tip");
}

TEST_F(TreeLabels, AnInactiveWindowStartsNoTipButClosesOne) {
    show(rootOf({leaf(std::string(80, 'w')), leaf(std::string(80, 'v'))}));
    EXPECT_TRUE(tipTimes(1, 200).empty());
    activate();
    tipTimes(1, 60);
    ASSERT_TRUE(tree->tip());
    CEvent::Send(tree.Ptr(), tree.Ptr(), WDE_DEACTIVATE, nullptr, 0);
    ASSERT_FALSE(tree->IsActive());
    // On another row the tip goes at the next tick, and none comes.
    TPtr<CPoint> other = rowPoint(2);
    gui::test::MouseMove(other->X(), other->Y());
    pump();
    tickTo(GetTicks() + 10);
    pump();
    EXPECT_FALSE(tree->tip());
    EXPECT_TRUE(tipTimes(2, 200).empty());
}

TEST_F(TreeLabels, AHugeLabelShowsCutInItsTip) {
    const std::string huge(100 * 1024, 'x');
    show(rootOf({leaf(huge)}));
    activate();
    tipTimes(1, 60);
    ASSERT_TRUE(tree->tip());
    EXPECT_EQ(tree->tip()->GetText(), huge.substr(0, 1023));
    // The editor holds what a field can; unchanged, the label stays whole.
    tree->BeginLabelEdit(tree->GetRoot()->GetChild(1));
    ASSERT_TRUE(tree->editor());
    EXPECT_LE(tree->editor()->GetText().size(), 1023u);
    cmdKey(tree->editor(), WDE_RETURN);
    EXPECT_EQ(tree->GetRoot()->GetChild(1)->GetText(), huge);
}

// The enter event for the tip waits in the queue (the window system queues it when the
// pointer comes onto a window); meanwhile a press on the tip passes to the tree, which closes
// the tip, and the tip goes as its handling returns. Then the queue is drained: the event for
// the tip comes consumed and reaches no freed memory.
TEST_F(TreeLabels, AnEventQueuedForTheTipIsDroppedWhenThePressClosesIt) {
    show(rootOf({leaf(std::string(80, 'w')), leaf("short")}));
    activate();
    tipTimes(1, 60);
    CWindow* tip = tree->tip();
    ASSERT_TRUE(tip);
    CEvent::Post(tip, nullptr, WDE_MOUSEENTER, nullptr, 0);
    TPtr<CPoint> onTip = new CPoint(6, 4);
    tip->ClientToScreen(onTip);
    gui::SetCursorPos(onTip->X(), onTip->Y());
    CEvent::Send(tip, nullptr, WDE_LMBDOWN, nullptr, 0);
    EXPECT_FALSE(tree->tip()) << "the press reached the tree, which closed the tip";
    ASSERT_TRUE(CEvent::Pending());
    pump();
    EXPECT_EQ(tree->GetSelection(), tree->GetRoot()->GetChild(1));
}

// A double click whose first click makes the tip show under the pointer: the second click goes
// through the tip to the tree, and the two are one double click on the row.
TEST_F(TreeLabels, TheSecondClickOfADoubleClickGoesThroughTheTip) {
    TPtr<Node> node = new Node(std::string(80, 'w'));
    show(rootOf({TPtr<CTree>(node.Ptr()), leaf("short")}));
    activate();
    TPtr<CRect> label;
    ASSERT_TRUE(tree->GetItemRect(TPtr<CTree>(node.Ptr()), true, label));
    TPtr<CPoint> at = new CPoint(label->Left() + 6, label->Top() + label->High() / 2);
    tree->ClientToScreen(at);
    gui::test::Click(at->X(), at->Y());
    pump();
    for (int32_t t = 0; t < 8 && !tree->tip(); ++t) {
        tickTo(GetTicks() + 10);
        pump();
    }
    ASSERT_TRUE(tree->tip()) << "the tip shows between the clicks";
    EXPECT_EQ(System::GetWindowAtPoint(at), static_cast<CAtom*>(tree.Ptr()));
    gui::test::Click(at->X(), at->Y());
    pump();
    EXPECT_TRUE(node->notes.find(WDE_NDBLCLK)) << "the row got the double click";
    EXPECT_FALSE(tree->tip());
}

// A tip shows without taking the activation from the tree's window: the keys stay with the
// tree, and a key pressed while the tip shows acts there.
TEST_F(TreeLabels, ATipLeavesTheKeysWithTheTree) {
    show(rootOf({leaf(std::string(80, 'w')), leaf("short")}));
    gui::SetFocus(tree->GetWindowPtr());
    pump();
    ASSERT_EQ(app->GetKeyFocus(), tree.Ptr());
    tree->SetSelection(tree->GetRoot()->GetChild(1));
    tipTimes(1, 60);
    ASSERT_TRUE(tree->tip());
    EXPECT_EQ(gui::GetActiveWindow(), owner->GetWindowPtr());
    EXPECT_EQ(gui::GetFocus(), tree->GetWindowPtr());
    gui::test::Key(gui::VK_DOWN);
    pump();
    EXPECT_EQ(tree->GetSelection(), tree->GetRoot()->GetChild(2));
}

// A node whose double click opens a window of its own, as a topic opens its text.
class Opener : public Node {
public:
    using Node::Node;
    bool OnEvent(CEvent* event) override {
        if (event->What() != WDE_NDBLCLK) return Node::OnEvent(event);
        opened = new CWindow(CApplication::App(), new CRect(500, 100, 100, 100), WDW_POPUP, "");
        opened->Open();
        return true;
    }
    TPtr<CWindow> opened;
};

// A double click that opens another window leaves the keys with it: the button's release hands
// them back to the window that had them before the press only while that one is active.
TEST_F(TreeLabels, ADoubleClickThatOpensAWindowLeavesTheKeysWithIt) {
    TPtr<Opener> node = new Opener("opens");
    show(rootOf({TPtr<CTree>(node.Ptr()), leaf("short")}));
    gui::SetFocus(tree->GetWindowPtr());
    pump();
    TPtr<CPoint> at = rowPoint(1);
    gui::test::DoubleClick(at->X(), at->Y());
    pump();
    ASSERT_TRUE(node->opened);
    EXPECT_EQ(gui::GetActiveWindow(), node->opened->GetWindowPtr());
    EXPECT_EQ(app->GetKeyFocus(), node->opened.Ptr());
    node->opened->Close();
    // A single click hands the keys to the tree, and back to it on the release.
    gui::test::Click(at->X(), at->Y());
    pump();
    EXPECT_EQ(app->GetKeyFocus(), tree.Ptr());
    EXPECT_EQ(gui::GetFocus(), tree->GetWindowPtr());
}

}  // namespace treelabel_test
