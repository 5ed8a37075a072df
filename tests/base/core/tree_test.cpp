/*
 * Exercises CTree nodes through small trees built with insertLine or InsertChild, then read back
 * as lists of texts or as one nested string and compared with literals. TPtr handles keep nodes
 * alive, so several tests drop a handle on purpose and look at what the remaining handles still
 * reach. The row tests set the counts a tree reports against a plain step-by-step walk. The file
 * tests write into a scratch directory and check both the stored form and the tree read back. The
 * last part builds twin nodes with equal children, one making them in batches on demand and one at
 * once, and sends both along the same routes.
 */
#include "base/core/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/file.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// The returned handle keeps the node alive until a parent takes it. With the default state 0 the
// node is closed and hidden, so tests about rows pass a state of their own.
TPtr<CTree> node(const char* text, uint32_t state = 0) { return new CTree(text, state); }

// Reads the direct children by their sibling links and leaves the list's cursor where it was; the
// sorted insert test relies on that when it checks the cursor after calling this.
Texts childTexts(CTree& tree) {
    Texts out;
    for (TPtr<CItem> p = tree.GetHeadItem(); p; p = p->NextSibItem())
        out.push_back(static_cast<CTree*>(p.Ptr())->GetText());
    return out;
}

// The texts of a walk that starts at a node and takes each next node from the last.
template <class Step>
Texts walk(TPtr<CTree> from, Step step) {
    // The start node is listed before any step is taken, whether or not the step would ever return
    // it. The loop ends at the first null handle, so a null start gives an empty list.
    Texts out;
    for (TPtr<CTree> n = from; n; n = step(n)) out.push_back(n->GetText());
    return out;
}

// books ( a ( x ), b ): the tree of the tag-text example.
TPtr<CTree> books() {
    // insertLine returns the new child, which lets the next level be added through it. All four
    // nodes have state 0 and are therefore no use for row counts; Shown serves those tests.
    TPtr<CTree> root = node("books");
    TPtr<CTree> a = root->insertLine("a", 0);
    a->insertLine("x", 0);
    root->insertLine("b", 0);
    return root;
}

// The subtree as nested text: text(child child ...).
std::string shape(CTree& tree) {
    // A leaf gives its bare text, without parentheses. An empty text leaves no mark but the
    // separating blank: a node "one" with the children "two" and "" gives "one(two )". The
    // function calls itself once per level, so the tests with very deep trees compare node counts
    // instead.
    std::string out = tree.GetText();
    if (!tree.IsParent()) return out;
    out += '(';
    for (TPtr<CItem> p = tree.GetHeadItem(); p; p = p->NextSibItem()) {
        // The blank goes before every child but the first, which keeps a trailing blank from
        // appearing in the result.
        if (p != tree.GetHeadItem()) out += ' ';
        out += shape(*static_cast<CTree*>(p.Ptr()));
    }
    return out + ')';
}

// Gives a file test a scratch directory of its own, so that fixed names such as "tree.bin" in
// different tests do not meet.
class TreeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_.Path();
        // A fatal failure in SetUp keeps googletest from running the test body, so no test builds
        // file names on an empty directory.
        ASSERT_FALSE(dir_.empty());
    }

    std::string path(const char* name) const { return dir_ + "/" + name; }

    // Binary mode keeps the "\r\n" line ends as they are stored, which the byte comparisons need.
    // A file that cannot be opened gives an empty string, just as an empty file does.
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    tltest::ScratchDir scratch_;
    std::string dir_;
};

// ---- construction and text ----

TEST(Tree, NewNodesAndTexts) {
    // A node made without arguments has the text "notext", while one made with a null text has an
    // empty text. The two cases are told apart here.
    TPtr<CTree> tree = new CTree;
    EXPECT_EQ(tree->GetText(), "notext");
    EXPECT_EQ(tree->GetState(), 0u);
    EXPECT_TRUE(tree->IsRoot());
    EXPECT_FALSE(tree->GetParent());
    EXPECT_TRUE(tree->Isa(iTree) && tree->Isa(iList) && tree->Isa(iItem) && !tree->Isa(iHshList));

    // The mark is cleared first; otherwise the later IsDirty check would not show that SetText is
    // what set it.
    tree->SetDirty(false);
    tree->SetText(nullptr);
    EXPECT_EQ(tree->GetText(), "");
    EXPECT_TRUE(tree->IsDirty());
    EXPECT_EQ(node(nullptr, 7)->GetText(), "");
    EXPECT_EQ(node(nullptr, 7)->GetState(), 7u);

    // No sort text is reported as a null pointer by GetSortPtr, and setting an empty sort text
    // brings the node back to that condition rather than storing "".
    EXPECT_EQ(tree->GetSortPtr(), nullptr);
    tree->SetSort("k");
    EXPECT_STREQ(tree->GetSortPtr(), "k");
    EXPECT_EQ(tree->GetSort(), "k");
    tree->SetSort("");
    EXPECT_EQ(tree->GetSortPtr(), nullptr);
}

TEST(Tree, StateFieldsAndTheirLimits) {
    TPtr<CTree> tree = node("t", 0x9);  // bits 0 and 3 are not the tree's and stay
    tree->SetVisible(true);
    EXPECT_TRUE(tree->SetRender(15));
    EXPECT_TRUE(tree->SetImage(7));
    EXPECT_TRUE(tree->SetStatusImage(255));
    EXPECT_TRUE(tree->IsVisible());
    EXPECT_EQ(tree->GetRender(), 15u);
    EXPECT_EQ(tree->GetNormalImage(), 7u);
    EXPECT_EQ(tree->GetSelectImage(), 7u);
    EXPECT_EQ(tree->GetStatusImage(), 255u);
    // The low byte adds up from the kept bits 0x09, the visible bit 0x02 and the render value 15
    // in the upper half, 0xF0: together 0xFB. The two images fill one byte each with 07, and the
    // status image 255 fills the top byte.
    EXPECT_EQ(tree->GetState(), 0xFF0707FBu);

    // Values from outside the fields are refused, not cut into neighbouring fields.
    const uint32_t before = tree->GetState();
    // Each value lies outside its field: render holds at most 15 and an image at most 255, and a
    // normal image of 0 is refused as well. The whole state word is compared afterwards, so a
    // partly applied change would show too.
    EXPECT_FALSE(tree->SetRender(16));
    EXPECT_FALSE(tree->SetNormalImage(0));
    EXPECT_FALSE(tree->SetSelectImage(256));
    EXPECT_FALSE(tree->SetImage(300));
    EXPECT_FALSE(tree->SetStatusImage(256));
    EXPECT_EQ(tree->Error(), errTreeState);
    EXPECT_EQ(tree->GetState(), before);
}

// ---- structure ----

TEST(Tree, SortedInsertPutsEqualTextsAfter) {
    TPtr<CTree> root = node("root");
    root->InsertChild(node("c"), atSorted);
    root->InsertChild(node("a"), atSorted);
    root->InsertChild(node("b"), atSorted);
    EXPECT_EQ(childTexts(*root), (Texts{"a", "b", "c"}));
    // "C" equals "c" when case is ignored and goes behind it. The later "B" likewise lands between
    // "b" and "c", not at the tail.
    TPtr<CTree> upper = node("C");
    root->InsertChild(upper, atSorted);
    EXPECT_EQ(childTexts(*root), (Texts{"a", "b", "c", "C"}));
    EXPECT_EQ(root->Item().Ptr(), upper.Ptr());  // the new child is the cursor
    EXPECT_EQ(upper->GetParent().Ptr(), root.Ptr());
    root->InsertChild(node("B"), atSorted);
    EXPECT_EQ(childTexts(*root), (Texts{"a", "b", "B", "c", "C"}));
}

TEST(Tree, SortTextsRankBeforeTexts) {
    TPtr<CTree> root = node("root");
    // The first pair spells out its type and the braced ones after it take the same type. The
    // empty sort text for z is the same as having none.
    for (const auto& [text, sort] : {std::pair{"x", "2"}, {"y", "1"}, {"z", ""}}) {
        TPtr<CTree> child = node(text);
        child->SetSort(sort);
        root->InsertChild(child, atSorted);
    }
    // y before x by their sort texts; z has none, so z and x compare by text.
    EXPECT_EQ(childTexts(*root), (Texts{"y", "x", "z"}));
    // The sort text "0" ranks before y's "1", so w becomes the first child.
    TPtr<CTree> w = node("w");
    w->SetSort("0");
    root->InsertChild(w, atSorted);
    EXPECT_EQ(childTexts(*root), (Texts{"w", "y", "x", "z"}));
}

TEST(Tree, InsertThroughTheListAndOtherPlaces) {
    TPtr<CTree> root = node("root");
    // Insert comes from the list interface, yet the child must get its parent link just as with
    // InsertChild; the loop over the siblings below checks this for all three children.
    root->Insert(node("b"), atTail);
    root->GotoHead();
    // atBefore works from the cursor, so GotoHead has to come first: it puts the cursor on b, and
    // a lands in front of it.
    root->AddChild(node("a"), atBefore);
    root->GotoTail();
    EXPECT_TRUE(static_cast<CTree*>(root->Item().Ptr())->AddSibling(node("c"), atTail));
    // A root has no parent whose list could take a sibling, so the call reports false and the new
    // node goes away with its temporary handle.
    EXPECT_FALSE(root->AddSibling(node("never"), atTail));
    EXPECT_EQ(childTexts(*root), (Texts{"a", "b", "c"}));
    for (TPtr<CTree> c = root->GetChild(); c; c = c->GetNextSibling())
        EXPECT_EQ(c->GetParent().Ptr(), root.Ptr());
    // Child positions count from 1, and a position past the last child gives a null handle.
    EXPECT_EQ(root->GetChild(2)->GetText(), "b");
    EXPECT_FALSE(root->GetChild(4));
}

TEST(Tree, GetListIsTheNodeItself) {
    TPtr<CTree> root = node("root");
    root->Insert(node("a"), atTail);
    root->Insert(node("b"), atTail);
    const TPtr<CList> list = root->GetList();
    EXPECT_EQ(list.Ptr(), static_cast<CList*>(root.Ptr()));
    // Through the CList type, Number counts the two children. Called on the node as a CTree it
    // would give 3, since that count takes in the whole subtree with the node itself.
    EXPECT_EQ(list->Number(), 2);
}

TEST(Tree, PreOrderNavigation) {
    // root ( a ( x y ( z ) ) b )
    TPtr<CTree> root = node("root");
    TPtr<CTree> a = root->insertLine("a", 0);
    a->insertLine("x", 0);
    a->insertLine("y", 0)->insertLine("z", 0);
    TPtr<CTree> b = root->insertLine("b", 0);

    // One list serves both directions: the forward walk starts at the root, and the backward walk
    // starts at b, the last node in pre-order, and must give the same list reversed.
    const Texts order{"root", "a", "x", "y", "z", "b"};
    EXPECT_EQ(walk(root, [](TPtr<CTree> n) { return n->GetNextItem(); }), order);
    EXPECT_EQ(walk(b, [](TPtr<CTree> n) { return n->GetPrevItem(); }),
              Texts(order.rbegin(), order.rend()));
    int32_t position = 1;
    // Where counts from 1 at the root, so the six nodes have the places 1 to 6 in walking order.
    for (TPtr<CTree> n = root; n; n = n->GetNextItem()) EXPECT_EQ(n->Where(), position++);

    EXPECT_EQ(root->Number(), 6);
    // The node counts itself: a, x, y and z make 4. The qualified CList::Number below counts
    // direct children instead, a and b under the root.
    EXPECT_EQ(a->Number(), 4);
    EXPECT_EQ(root->CList::Number(), 2);
    EXPECT_EQ(a->GetTailSibling().Ptr(), b.Ptr());
    EXPECT_EQ(b->GetHeadSibling().Ptr(), a.Ptr());
    EXPECT_EQ(a->GetPrevSibling().Ptr(), nullptr);
    // A root is in no list, so the sibling calls give null for it, and GetHeadSibling does not
    // fall back to the root itself.
    EXPECT_FALSE(root->GetNextSibling());
    EXPECT_FALSE(root->GetHeadSibling());

    // GetChild(2) of a is y, and GetChild without a position gives y's first child, z. Its level
    // is 3, one for each step up through y and a to the root.
    TPtr<CTree> deepest = a->GetChild(2)->GetChild();
    EXPECT_EQ(deepest->GetText(), "z");
    EXPECT_EQ(deepest->Level(0), 3);
    EXPECT_EQ(deepest->GetRoot().Ptr(), root.Ptr());
    // The argument is the node asked about as the ancestor, and the receiver is the one below it.
    // The relation is strict: a node is not its own ancestor.
    EXPECT_TRUE(deepest->IsAncestor(root));
    EXPECT_TRUE(deepest->IsAncestor(a));
    EXPECT_FALSE(deepest->IsAncestor(b));
    EXPECT_FALSE(root->IsAncestor(root));
}

TEST(Tree, DragTargets) {
    // root ( a ( child ( grandchild ) ) other )
    TPtr<CTree> root = node("root");
    TPtr<CTree> a = root->insertLine("a", 0);
    TPtr<CTree> child = a->insertLine("child", 0);
    TPtr<CTree> grandchild = child->insertLine("grandchild", 0);
    TPtr<CTree> other = root->insertLine("other", 0);
    // Asks whether a may be moved under each target. A target inside a's own subtree would close a
    // ring of parents, and the current parent would change nothing. A node of another tree is
    // accepted.
    const struct {
        TPtr<CTree> target;
        bool ok;
    } cases[] = {
        {nullptr, false},
        {root, false},  // the current parent
        {a, false},
        {child, false},
        {grandchild, false},
        {other, true},
        {node("unrelated"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(a->TargetOk(c.target), c.ok) << (c.target ? c.target->GetText() : "null");
    // Only the direct parent is refused, not every ancestor: root is the grandparent of child and
    // is a valid target for it.
    EXPECT_TRUE(child->TargetOk(root));
}

// ---- open, close and visible order ----

// root ( a ( a1 a2 ) b ( b1 ) c ), every node below the root shown, a and b open.
struct Shown {
    // The root handle is filled by its member initialiser before this body runs, so the inserts
    // have a node to work on. The root keeps state 0, hidden and closed, and tests that count rows
    // from it must show and open it first.
    Shown() {
        a = root->insertLine("a", CTree::kVisible);
        a->insertLine("a1", CTree::kVisible);
        a->insertLine("a2", CTree::kVisible);
        b = root->insertLine("b", CTree::kVisible);
        b->insertLine("b1", CTree::kVisible);
        c = root->insertLine("c", CTree::kVisible);
        a->OpenNode();
        b->OpenNode();
    }
    TPtr<CTree> root = node("root");
    TPtr<CTree> a, b, c;
};

// The starting node heads the list even when it is hidden, because walk records it before
// stepping; this is how "root" appears in the expected lists.
Texts forward(TPtr<CTree> from) {
    return walk(from, [](TPtr<CTree> n) { return n->GetNextVisible(); });
}
Texts backward(TPtr<CTree> from) {
    return walk(from, [](TPtr<CTree> n) { return n->GetPrevVisible(); });
}

TEST(Tree, VisibleOrderFollowsOpenNodes) {
    Shown t;
    EXPECT_EQ(forward(t.root), (Texts{"root", "a", "a1", "a2", "b", "b1", "c"}));
    // The root is not shown, so the walk back ends at the first row.
    EXPECT_EQ(backward(t.c), (Texts{"c", "b1", "b", "a2", "a1", "a"}));
    // Gives the last row of the node's own subtree. A leaf or a closed node has no rows below it
    // and gives itself.
    EXPECT_EQ(t.a->GetLastVisible()->GetText(), "a2");
    EXPECT_EQ(t.c->GetLastVisible().Ptr(), t.c.Ptr());

    // Closing does more than clear the open bit: the children lose their visible state too, and
    // the row walks then pass over them.
    t.a->CloseNode();
    EXPECT_FALSE(t.a->IsOpen());
    EXPECT_FALSE(t.a->GetChild(1)->IsVisible());
    EXPECT_EQ(t.a->GetNextVisible().Ptr(), t.b.Ptr());
    EXPECT_EQ(forward(t.root), (Texts{"root", "a", "b", "b1", "c"}));
    EXPECT_EQ(backward(t.c), (Texts{"c", "b1", "b", "a"}));
    EXPECT_EQ(t.a->GetLastVisible().Ptr(), t.a.Ptr());

    t.b->GetChild()->SetVisible(false);  // b stays open with a hidden child
    EXPECT_EQ(forward(t.root), (Texts{"root", "a", "b", "c"}));
    EXPECT_EQ(t.c->GetPrevVisSibling().Ptr(), t.b.Ptr());
    // With b hidden, the sibling steps between a and c skip over it in both directions, though b
    // is still in the list.
    t.b->SetVisible(false);
    EXPECT_EQ(t.c->GetPrevVisSibling().Ptr(), t.a.Ptr());
    EXPECT_EQ(t.a->GetNextVisSibling().Ptr(), t.c.Ptr());
    EXPECT_FALSE(t.root->GetNextVisSibling());
}

TEST(Tree, CountsAndPositionsOfRows) {
    Shown t;
    // NumberVisible gives 0 for a hidden node, whatever is below it, so the root must be shown and
    // opened before its rows can be counted.
    t.root->SetVisible(true);
    t.root->OpenNode();
    EXPECT_EQ(t.root->NumberVisible(), 7);
    EXPECT_EQ(t.a->NumberVisible(), 3);
    // WhereVisible counts the rows from the given top down to the node, starting at 0: a is 0, a1
    // is 1 and a2 is 2.
    EXPECT_EQ(t.a->GetChild(2)->WhereVisible(t.a), 2);
    EXPECT_EQ(t.c->WhereVisible(t.c), 0);
    EXPECT_EQ(t.c->WhereVisible(t.root), 6);

    t.a->CloseNode();
    // Closing a takes its two children out of the seven rows.
    EXPECT_EQ(t.root->NumberVisible(), 5);
    // a2 is hidden above the top c: walking back from c never meets it.
    EXPECT_EQ(t.c->WhereVisible(t.a->GetChild(2)), -1);
    t.root->SetVisible(false);
    EXPECT_EQ(t.root->NumberVisible(), 0);
}

TEST(Tree, OpenAndCloseWholeSubtrees) {
    Shown t;
    // CloseTree hides every node below the one it is called on but leaves that node's own
    // visibility alone, which the loop allows for with its test for the root.
    t.root->CloseTree();
    for (TPtr<CTree> n = t.root; n; n = n->GetNextItem()) {
        EXPECT_FALSE(n->IsOpen()) << n->GetText();
        EXPECT_EQ(n->IsVisible(), n == t.root && t.root->IsVisible()) << n->GetText();
    }
    EXPECT_EQ(forward(t.root), (Texts{"root"}));
    t.root->OpenTree();
    // Starts below the root, so the root's own state is not checked here. Leaves are expected to
    // be open as well, not only nodes with children.
    for (TPtr<CTree> n = t.root->GetNextItem(); n; n = n->GetNextItem())
        EXPECT_TRUE(n->IsOpen() && n->IsVisible()) << n->GetText();
    EXPECT_EQ(forward(t.root), (Texts{"root", "a", "a1", "a2", "b", "b1", "c"}));
}

// ---- removal and lifetime ----

TEST(Tree, RemovedNodeForgetsItsParent) {
    TPtr<CTree> root = books();
    // This handle keeps the node alive once the parent's list lets go of it, so its links can
    // still be examined after the removal.
    TPtr<CTree> a = root->GetChild();
    EXPECT_TRUE(a->InList());
    TPtr<CTree> removed = a->RemoveThis(atAfter);
    ASSERT_EQ(removed.Ptr(), a.Ptr());
    EXPECT_TRUE(a->IsRoot());
    EXPECT_FALSE(a->InList());
    EXPECT_FALSE(a->GetParent());
    EXPECT_EQ(a->Level(0), 0);
    EXPECT_FALSE(a->GetNextSibling());
    EXPECT_EQ(childTexts(*root), (Texts{"b"}));
    EXPECT_FALSE(a->RemoveThis(atAfter));  // a root has nothing to leave

    // The node can go elsewhere, and the old parent's end does not touch it.
    TPtr<CTree> other = node("other");
    EXPECT_TRUE(other->InsertChild(a, atTail));
    EXPECT_TRUE(a->InList());
    // Frees the old parent together with b. If a still had a link back, its new place under other
    // would be disturbed here; x has moved along with a.
    root = nullptr;
    EXPECT_EQ(a->GetRoot().Ptr(), other.Ptr());
    EXPECT_EQ(shape(*other), "other(a(x))");
}

TEST(Tree, ChildrenHeldElsewhereOutliveTheirParent) {
    TPtr<CTree> root = books();
    TPtr<CTree> a = root->GetChild();
    TPtr<CTree> x = a->GetChild();
    // Drops the only handle to the root. The root and b are freed, while a and x stay because of
    // their own handles, and x also stays a child of a.
    root = nullptr;
    EXPECT_TRUE(a->IsRoot());
    EXPECT_FALSE(a->InList());
    EXPECT_TRUE(x->InList());
    EXPECT_FALSE(a->NextRaw());  // no link is left to the freed sibling
    EXPECT_EQ(a->RefCount(), 1u);
    EXPECT_EQ(shape(*a), "a(x)");
    EXPECT_EQ(x->GetRoot().Ptr(), a.Ptr());

    // Plain list removal clears the link too.
    a->GotoHead();
    // Remove takes the item at the cursor, so GotoHead must first put the cursor on x.
    a->Remove(atAfter, false);
    EXPECT_TRUE(x->IsRoot());
    EXPECT_FALSE(x->InList());
}

// Held nodes between and below nodes that only the tree holds: the others go, the held ones
// keep their subtrees and lose every link to what went.
TEST(Tree, HeldNodesAmidFreedOnesKeepTheirSubtrees) {
    // Builds four equal subtrees. Handles are then kept on q, on the d below r, and on s, so p, r,
    // r's c and the e nodes of p and r are freed around them.
    TPtr<CTree> root = node("root");
    for (const char* text : {"p", "q", "r", "s"}) {
        TPtr<CTree> child = root->insertLine(text, 0);
        child->insertLine("c", 0)->insertLine("d", 0);
        child->insertLine("e", 0);
    }
    TPtr<CTree> q = root->GetChild(2);
    TPtr<CTree> d = root->GetChild(3)->GetChild()->GetChild();
    TPtr<CTree> s = root->GetChild(4);
    root = nullptr;
    // Raw pointers are used in this loop on purpose of the count: a TPtr copy would be a second
    // handle and RefCount would no longer be 1.
    for (CTree* held : {q.Ptr(), s.Ptr(), d.Ptr()}) {
        EXPECT_TRUE(held->IsRoot());
        EXPECT_FALSE(held->InList());
        EXPECT_FALSE(held->NextRaw());
        EXPECT_FALSE(held->PrevRaw());
        EXPECT_EQ(held->RefCount(), 1u);
    }
    EXPECT_EQ(shape(*q), "q(c(d) e)");
    EXPECT_EQ(shape(*s), "s(c(d) e)");
    EXPECT_EQ(shape(*d), "d");
}

TEST(Tree, FlushTakesSubtreesApart) {
    TPtr<CTree> root = books();
    TPtr<CTree> a = root->GetChild();
    TPtr<CTree> x = a->GetChild();
    // Flush goes through the whole subtree, so a loses x although both are held. Dropping the
    // root's handle instead leaves the subtree of a held child intact.
    root->Flush();
    EXPECT_TRUE(root->IsEmpty());
    EXPECT_TRUE(a->IsRoot() && a->IsEmpty());  // a was held, but its subtree went with Flush
    EXPECT_TRUE(x->IsRoot());
}

// The kept row counts against a plain walk, after each kind of change: the count of the rows
// below a node, and the distance of every row from every other.
int32_t walkedRows(TPtr<CTree> top) {
    // A hidden top counts no rows and a closed one counts itself alone. Otherwise the walk runs
    // until it leaves the subtree; the separate test for top is needed because a node is not its
    // own ancestor. For a with the children a1 and a2 it counts 3 and stops at the next row
    // outside a.
    if (!top->IsVisible()) return 0;
    if (!top->IsOpen()) return 1;
    int32_t rows = 0;
    for (TPtr<CTree> n = top; n && (n == top || n->IsAncestor(top)); n = n->GetNextVisible()) {
        ++rows;
    }
    return rows;
}

void expectRowsAsWalked(TPtr<CTree> root) {
    EXPECT_EQ(root->NumberVisible(), walkedRows(root));
    std::vector<TPtr<CTree>> rows;
    // Collects the rows first, then compares every ordered pair. The expected distance is the
    // number of backward steps from row i to row j, or -1 if the walk ends without meeting j, as
    // when j lies further down.
    for (TPtr<CTree> n = root; n; n = n->GetNextVisible()) rows.push_back(n);
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t j = 0; j < rows.size(); ++j) {
            int32_t walked = -1;
            int32_t steps = 0;
            for (TPtr<CTree> n = rows[i]; n; n = n->GetPrevVisible(), ++steps) {
                if (n == rows[j]) {
                    walked = steps;
                    break;
                }
            }
            // A failed ASSERT leaves this helper but not the test that called it, so the following
            // changes are still tried.
            ASSERT_EQ(rows[i]->WhereVisible(rows[j]), walked) << i << " from " << j;
        }
    }
}

TEST(Tree, KeptRowCountsFollowEveryChange) {
    constexpr uint32_t kShown = CTree::kVisible | CTree::kOpen;
    TPtr<CTree> root = node("root", kShown);
    TPtr<CTree> a = root->insertLine("a", kShown);
    TPtr<CTree> b = root->insertLine("b", CTree::kVisible);
    TPtr<CTree> a1 = a->insertLine("a1", kShown);
    a1->insertLine("a1x", CTree::kVisible);
    a->insertLine("a2", CTree::kVisible);
    b->insertLine("b1", 0);
    // The spare subtree already has three rows of its own, so inserting it under b has to bring
    // all of them into the counts above at once, and removing it has to take them out again.
    TPtr<CTree> spare = node("spare", kShown);
    spare->insertLine("s1", CTree::kVisible);
    spare->insertLine("s2", CTree::kVisible);
    // The changes build on one another and must run in this order: for example, spare gets its
    // third child while it is under b, and is removed from there afterwards. The lambdas capture
    // the handles by reference.
    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"as built", [] {}},
        {"open b", [&] { b->SetOpen(true); }},
        {"close a1", [&] { a1->SetOpen(false); }},
        {"hide a", [&] { a->SetVisible(false); }},
        {"show a", [&] { a->SetVisible(true); }},
        {"state word opens a1", [&] { a1->SetState(a1->GetState() | CTree::kOpen); }},
        {"a subtree inserted", [&] { ASSERT_TRUE(b->InsertChild(spare, atHead)); }},
        {"a child of it added", [&] { spare->insertLine("s3", CTree::kVisible); }},
        {"the subtree removed", [&] { spare->RemoveThis(atHead); }},
        {"close everything", [&] { root->CloseTree(); }},
        {"open everything", [&] { root->OpenTree(); }},
        {"hide the root", [&] { root->SetVisible(false); }},
        {"show the root", [&] { root->SetVisible(true); }},
        {"copy of a", [&] { b->InsertChild(new CTree(a), atTail); }},
        {"flush b", [&] { b->Flush(); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        expectRowsAsWalked(root);
        // The inner node a is checked beside the root, since its own count can go wrong while the
        // total still agrees.
        EXPECT_EQ(a->NumberVisible(), walkedRows(a));
    }
}

TEST(Tree, DeepTreesNeedNoDeepStack) {
    // With 50000 levels, a method that called itself once per level could exhaust the stack.
    // Counting, finding the root, copying, freeing and flushing each meet that depth below.
    constexpr int32_t kDepth = 50000;
    constexpr uint32_t kShown = CTree::kVisible | CTree::kOpen;
    TPtr<CTree> root = node("0", kShown);
    TPtr<CTree> leaf = root;
    for (int32_t i = 1; i <= kDepth; ++i) leaf = leaf->insertLine("n", kShown);
    EXPECT_EQ(root->Number(), kDepth + 1);
    EXPECT_EQ(leaf->Where(), kDepth + 1);
    EXPECT_EQ(leaf->GetRoot().Ptr(), root.Ptr());
    EXPECT_EQ(root->NumberVisible(), kDepth + 1);
    TPtr<CTree> copy = new CTree(root);
    EXPECT_EQ(copy->Number(), kDepth + 1);
    // The handle on the deepest node has to go first; otherwise that node would outlive the chain
    // when the root is released.
    leaf = nullptr;
    root = nullptr;
    // The original was taken down by its last handle and the copy by Flush, so both ways of
    // freeing a deep chain are run. Just the copy's top node is left.
    copy->Flush();
    EXPECT_EQ(copy->Number(), 1);
}

TEST(Tree, CopyIsDeepAndFree) {
    TPtr<CTree> root = books();
    root->SetState(0x1234);
    root->GetChild()->SetSort("s");
    TPtr<CTree> a = root->GetChild();
    TPtr<CTree> copy = new CTree(a);
    // The copied node was a child, but its copy has no parent. Text, state, sort text and subtree
    // are carried over, and the new children point to the copy as their parent.
    EXPECT_TRUE(copy->IsRoot());
    EXPECT_EQ(shape(*copy), "a(x)");
    EXPECT_EQ(copy->GetSort(), "s");
    EXPECT_NE(copy->GetChild().Ptr(), a->GetChild().Ptr());
    EXPECT_EQ(copy->GetChild()->GetParent().Ptr(), copy.Ptr());
    EXPECT_EQ(CTree(root).GetState(), 0x1234u);
    // Copying from a null handle gives the same text as a node made without arguments.
    EXPECT_EQ(CTree(TPtr<CTree>()).GetText(), "notext");
}

// ---- finding ----

TEST(Tree, FindChildrenByTextIgnoringCase) {
    TPtr<CTree> root = node("root");
    for (const char* t : {"Alpha", "beta", "", "ALPHA"}) root->insertLine(t, 0);
    // At 3000 characters this text would be cut by a search that compared through a short fixed
    // buffer.
    std::string longText(3000, 'q');
    root->insertLine(longText.c_str(), 0);

    // A successful search moves the list's cursor to the child it found, and the next search goes
    // on from there.
    EXPECT_TRUE(root->FindFirstText("alpha"));
    EXPECT_EQ(root->Where(), 1);  // Where of a tree is its pre-order place
    EXPECT_EQ(root->CList::Where(), 1);
    // FindNextText passes the current child before it compares, so it goes from "Alpha" at 1 to
    // "ALPHA" at 4.
    EXPECT_TRUE(root->FindNextText("Alpha"));
    EXPECT_EQ(root->CList::Where(), 4);
    EXPECT_FALSE(root->FindNextText("alpha"));
    root->GotoItem(2);
    // The cursor already stands on beta here, and FindTextA still finds it: unlike FindNextText it
    // does not pass over the current child.
    EXPECT_TRUE(root->FindTextA("BETA"));
    EXPECT_EQ(root->CList::Where(), 2);
    // The whole text has to match; the beginning of one is not enough.
    EXPECT_FALSE(root->FindFirstText("alp"));
    // Texts of any length are found; an empty text finds nothing, not even an empty node.
    EXPECT_TRUE(root->FindFirstText(std::string(3000, 'Q').c_str()));
    EXPECT_FALSE(root->FindFirstText(""));
    EXPECT_FALSE(root->FindFirstText(nullptr));

    TPtr<CTree> beta = root->GetChild(2);
    root->GotoTail();
    // FindChild looks for the node itself, not for its text: another node called "beta" is not
    // found, and the failed search leaves the cursor on child 5.
    EXPECT_TRUE(root->FindChild(beta));
    EXPECT_EQ(root->CList::Where(), 2);
    root->GotoTail();
    EXPECT_FALSE(root->FindChild(node("beta")));
    EXPECT_EQ(root->CList::Where(), 5);
}

TEST(TreeDeath, ChildrenMustBeFreeTreeNodes) {
    // In this style googletest runs the test program anew for each death check instead of
    // continuing in a plain fork. The failing calls happen in that child process, so root and a
    // are unchanged here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TPtr<CTree> root = books();
    TPtr<CTree> a = root->GetChild();
    // a still belongs to root, and a node can be in one list at a time; it would have to be
    // removed first. The parentheses are escaped because the expected message is a regular
    // expression.
    EXPECT_DEATH(node("other")->InsertChild(a, atTail), "_child->IsRoot\\(\\)");
    EXPECT_DEATH(root->Insert(new CList, atTail), "Assert:\nTree\n");
    EXPECT_DEATH(root->InsertChild(nullptr, atTail), "_child");
}

// ---- tag text form ----

TEST_F(TreeFiles, TagTextOfTheBooksTree) {
    const std::string file = path("books.txt");
    TPtr<CTree> root = books();
    // Save writes one tag per line, indented by one blank per level, and gives a leaf its own end
    // tag as well. The lines end in "\r\n".
    ASSERT_TRUE(root->Save(file.c_str()));
    EXPECT_EQ(contents(file),
              "<books>\r\n <a>\r\n  <x>\r\n  </x>\r\n </a>\r\n <b>\r\n </b>\r\n</books>\r\n");

    TPtr<CTree> empty = new CTree;
    // Load adds the file's top node as a child of the receiving node, which keeps its own text;
    // hence the extra level around "books" in the expected shape.
    ASSERT_TRUE(empty->Load(file.c_str()));
    EXPECT_EQ(empty->CList::Number(), 1);
    EXPECT_EQ(shape(*empty), "notext(books(a(x) b))");
    EXPECT_EQ(empty->GetChild()->GetParent().Ptr(), empty.Ptr());
}

TEST_F(TreeFiles, TagTextReadingIsLenient) {
    const std::string file = path("tags.txt");
    // Blanks around a tag and empty lines are skipped. "</anything>" closes two, and "<>" then
    // opens a sibling with an empty text, which appears as the blank after "two" in the shape. The
    // stream is a temporary and is closed at the end of the statement, before Load opens the file.
    std::ofstream(file) << "  <top>  \n\n <one>\n<two>\n</anything>\n<>\n</>\n</one>\n"
                           "<three>\n</three>\n</top>\n<after>\n";
    TPtr<CTree> tree = node("t");
    ASSERT_TRUE(tree->Load(file.c_str()));
    // Nothing after the end of the first node is read; an end tag's name is not compared.
    EXPECT_EQ(shape(*tree), "t(top(one(two ) three))");

    // A file that ends inside the tags gives what was read.
    std::ofstream(file, std::ios::trunc) << "<top>\n<one>\n";
    // The two end tags are left out, yet Load reports success and keeps both open nodes.
    TPtr<CTree> cut = node("t");
    EXPECT_TRUE(cut->Load(file.c_str()));
    EXPECT_EQ(shape(*cut), "t(top(one))");
}

TEST_F(TreeFiles, TagTextFailures) {
    TPtr<CTree> tree = node("t");
    // A missing file and an empty one have different error codes, and in both cases the tree is
    // left without children.
    EXPECT_FALSE(tree->Load(path("missing.txt").c_str()));
    EXPECT_EQ(tree->Error(), errFileNotFound);
    EXPECT_TRUE(tree->IsEmpty());

    // Creates a file with no content; the temporary stream closes it at the end of the statement.
    std::ofstream(path("empty.txt")).flush();
    EXPECT_FALSE(tree->Load(path("empty.txt").c_str()));
    EXPECT_EQ(tree->Error(), errEndOfFile);
    EXPECT_TRUE(tree->IsEmpty());

    EXPECT_FALSE(tree->Save(path("no/such/dir.txt").c_str()));
    EXPECT_NE(tree->Error(), 0u);
}

TEST_F(TreeFiles, TextsTheTagFormCannotCarryAreRefused) {
    // None of these could come back unchanged as one tag line. "/slash", for instance, would be
    // written as "</slash>", which reads as an end tag.
    const char* texts[] = {"two\nlines", "/slash", " lead", "trail ", "cr\r"};
    for (const char* text : texts) {
        TPtr<CTree> root = books();
        root->GetChild()->GetChild()->SetText(text);
        const std::string file = path("refused.txt");
        EXPECT_FALSE(root->Save(file.c_str())) << text;
        EXPECT_EQ(root->Error(), errTreeText);
        // The refusal comes before the file is created, although the unfit text sits two levels
        // down, so no partly written file is left behind.
        EXPECT_FALSE(fs::exists(file));
    }
    // The end tag of the longest text still fits the reader's line.
    TPtr<CTree> root = books();
    TPtr<CTree> x = root->GetChild()->GetChild();
    // The end tag takes 2 + 2 + 1018 + 1 = 1023 characters. One more character in the text makes
    // it 1024, and Save refuses it below.
    x->SetText(std::string(1018, 'w').c_str());  // two blanks, "</", the text, ">"
    ASSERT_TRUE(root->Save(path("long.txt").c_str()));
    TPtr<CTree> back = new CTree;
    ASSERT_TRUE(back->Load(path("long.txt").c_str()));
    // Three steps down: the loaded top node "books", then a, then x, because Load put the file's
    // tree under the receiving node.
    EXPECT_EQ(back->GetChild()->GetChild()->GetChild()->GetText(), x->GetText());
    x->SetText(std::string(1019, 'w').c_str());
    EXPECT_FALSE(root->Save(path("long.txt").c_str()));
    EXPECT_EQ(root->Error(), errTreeText);
}

// ---- binary form ----

TEST_F(TreeFiles, BinaryFormRoundTrip) {
    const std::string name = path("tree.bin");
    TPtr<CTree> root = books();
    root->SetState(0xA1B2C3D4);
    // Blanks at the ends of a text are refused by the tag form but are carried by this one.
    root->GetChild()->GetChild()->SetText(" keeps blanks ");
    root->GetChild(2)->SetState(CTree::kVisible);
    TPtr<CFile> file = new CFile(name.c_str());
    ASSERT_TRUE(file->OpenOutput());
    ASSERT_TRUE(root->WriteFile(file, true));
    ASSERT_TRUE(file->Close());
    const std::string bytes = contents(name);
    // BookSize has to foretell the exact number of bytes that WriteFile puts out. The comparison
    // after it covers 7 bytes of text, 4 of state, 4 of child count and 2 of class code, 17 in
    // all; the length is passed explicitly because of the zero bytes.
    EXPECT_EQ(int32_t(bytes.size()), root->BookSize());
    // books\r\n, the state, two children, then the code 52 of the first child.
    EXPECT_EQ(bytes.substr(0, 17), std::string("books\r\n\xD4\xC3\xB2\xA1\x02\0\0\0\x34\0", 17));

    TPtr<CTree> back = new CTree;
    // Shows how ReadFile treats a node that already has content: text and state are replaced,
    // while the stored children are added behind the existing one. The stored b is therefore child
    // 3.
    back->insertLine("existing", 0);
    file = new CFile(name.c_str());
    ASSERT_TRUE(file->OpenInput());
    ASSERT_TRUE(back->ReadFile(file, true));
    file->Close();
    EXPECT_EQ(back->GetText(), "books");
    EXPECT_EQ(back->GetState(), 0xA1B2C3D4u);
    EXPECT_EQ(shape(*back), "books(existing a( keeps blanks ) b)");
    EXPECT_EQ(back->GetChild(3)->GetState(), uint32_t(CTree::kVisible));
    EXPECT_EQ(back->GetChild(2)->GetChild()->GetParent()->GetText(), "a");
}

TEST_F(TreeFiles, BinaryFormFailures) {
    const std::string name = path("tree.bin");
    TPtr<CTree> root = books();
    TPtr<CFile> file = new CFile(name.c_str());
    ASSERT_TRUE(file->OpenOutput());
    ASSERT_TRUE(root->WriteFile(file, false));
    file->Close();
    const std::string whole = contents(name);
    file = new CFile(name.c_str());  // the name now names an existing file

    // The file ends where the second child should begin: the first child is read.
    const size_t second = 2 + std::strlen("b\r\n") + 8;
    // The part cut off is b's whole record: 2 bytes of class code, 3 for "b\r\n" and 8 for state
    // and child count, 13 in all. The file therefore ends cleanly between two children.
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        << whole.substr(0, whole.size() - second);
    TPtr<CTree> back = new CTree;
    ASSERT_TRUE(file->OpenInput());
    EXPECT_FALSE(back->ReadFile(file, false));
    // The error is read from the file object here, while the wrong class code further below is
    // reported by the tree.
    EXPECT_EQ(file->Error(), errEndOfList);
    file->Close();
    EXPECT_EQ(shape(*back), "books(a(x))");

    // Cut inside the second child: that child is dropped.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() - 4);
    // Four bytes short, b still has its text and state but lacks its child count. A child read in
    // part is not kept, so the result has the same shape as before.
    back = new CTree;
    ASSERT_TRUE(file->OpenInput());
    EXPECT_FALSE(back->ReadFile(file, false));
    file->Close();
    EXPECT_EQ(shape(*back), "books(a(x))");

    // A child stored with the code of another class.
    std::string other = whole;
    // The first byte 0x34 in the file is the class code of the first child: neither the text
    // "books" nor the zero state and the count 2 before it contain that value.
    other[other.find('\x34')] = '\x1F';
    std::ofstream(name, std::ios::binary | std::ios::trunc) << other;
    back = new CTree;
    ASSERT_TRUE(file->OpenInput());
    EXPECT_FALSE(back->ReadFile(file, false));
    EXPECT_EQ(back->Error(), errTreeForm);
    file->Close();

    // A text that is no single line is refused before anything is written.
    root->GetChild()->SetText("a\nb");
    ASSERT_TRUE(file->OpenOutput());
    // The unfit text belongs to a child, while the root, which comes first in the file, is fine.
    // The empty file shows that the texts are checked through the tree before the first byte goes
    // out.
    EXPECT_FALSE(root->WriteFile(file, false));
    EXPECT_EQ(root->Error(), errTreeText);
    file->Close();
    EXPECT_EQ(contents(name), "");
}

TEST_F(TreeFiles, DeepBinaryFormNeedsNoDeepStack) {
    constexpr int32_t kDepth = 50000;
    TPtr<CTree> root = node("r");
    TPtr<CTree> leaf = root;
    // Nests the stored records 50000 deep, so neither writing nor reading may use one call per
    // level. The tree read back is compared by its node count.
    for (int32_t i = 0; i < kDepth; ++i) leaf = leaf->insertLine("n", 0);
    leaf = nullptr;
    TPtr<CFile> file = new CFile(path("deep.bin").c_str());
    ASSERT_TRUE(file->OpenOutput());
    ASSERT_TRUE(root->WriteFile(file, true));
    file->Close();
    TPtr<CTree> back = new CTree;
    file = new CFile(path("deep.bin").c_str());
    ASSERT_TRUE(file->OpenInput());
    ASSERT_TRUE(back->ReadFile(file, true));
    file->Close();
    EXPECT_EQ(back->Number(), kDepth + 1);
}

}  // namespace

// ---- children made when first reached ----

namespace {

// The children made so far.
int32_t made(const CTree& node) {
    // NextMade follows the links that already exist, whereas NextRaw makes the next batch when it
    // comes to the end of the made children. Counting with NextRaw would change the number being
    // counted.
    int32_t count = 0;
    for (CItem* c = node.HeadRaw(); c; c = c->NextMade()) ++count;
    return count;
}

// A node whose children are made a few at a time when first reached, as a results topic makes
// its hits, beside the node that has the same children from the start. The children come
// visible (until the node closes) and closed, some with a child of their own.
class LazyNode : public CTree {
public:
    // Prepares all texts at once and pads the numbers to three digits, so 7 gives "c007" and
    // alphabetical order equals numerical order. The min keeps the unsigned subtraction from
    // wrapping for numbers with more than three digits. The makePending call at the end is this
    // class's own version, as virtual calls in a constructor are; it makes the first batch, or
    // everything when not lazy.
    LazyNode(int32_t children, bool lazy) : CTree("root", kOpen | kVisible) {
        for (int32_t i = 0; i < children; ++i) {
            const std::string number = std::to_string(i);
            texts_.push_back("c" + std::string(3 - std::min<size_t>(3, number.size()), '0') +
                             number);
        }
        makePending(!lazy);
    }
    static constexpr size_t kBatch = 16;

protected:
    // Goes on from next_ and makes either one batch or all that is left. With 70 children the
    // batches end at 16, 32, 48, 64 and 70. New children go to the tail, so their order is the
    // order of the texts.
    void makePending(bool all) override {
        const size_t end = all ? texts_.size() : std::min(texts_.size(), next_ + kBatch);
        for (; next_ < end; ++next_) {
            // A child made after the node was closed must come hidden, just as closing would have
            // hidden it had it existed by then; shown_ carries that over to later batches.
            TPtr<CTree> child = new CTree(texts_[next_].c_str(), shown_ ? kVisible : 0);
            // Children 0, 5, 10 and so on get one hidden child, 14 of them among 70, so that
            // nested nodes occur in every full batch.
            if (next_ % 5 == 0) child->insertLine("*", 0);
            InsertChild(child, atTail);
        }
        // Raises the pending mark as long as texts remain; after the last batch it is not raised
        // again.
        if (next_ < texts_.size()) SetPending(true);
    }
    // Lets the base class count children that do not exist yet: after the first batch of 70 there
    // are 16 made and 54 pending.
    int32_t pendingNumber() const override { return int32_t(texts_.size() - next_); }
    // Records whether the children still to be made count as shown, so opening or closing the node
    // need not make them. makePending reads the value when it creates them.
    void showPending(bool shown) override { shown_ = shown; }
    bool pendingShown() const override { return shown_; }

private:
    std::vector<std::string> texts_;
    // The texts before this index have been made into children, and those from it on are still
    // pending. It only moves forward, so no child is made twice.
    size_t next_ = 0;
    bool shown_ = true;
};

// Not a multiple of the batch size, so the last batch is a short one of 6.
constexpr int32_t kLazyChildren = 70;

// Puts text, state word and number of direct children together, so two nodes with equal texts but
// different visibility or children still compare as different.
std::string row(CTree& node) {
    return node.GetText() + ":" + std::to_string(node.GetState()) + ":" +
           std::to_string(node.CList::Number());
}

// Every route to the children, as what it sees; each runs on a node of its own.
const struct {
    const char* name;
    // Runs a route on one node and returns what it saw as texts. Equal lists for the lazy and the
    // eager node mean that the route cannot tell them apart.
    std::function<Texts(CTree&)> see;
} kRoutes[] = {
    {"links",
     [](CTree& t) {
         Texts out;
         for (CItem* c = t.HeadRaw(); c; c = c->NextRaw())
             out.push_back(row(*static_cast<CTree*>(c)));
         return out;
     }},
    {"handles", [](CTree& t) { return childTexts(t); }},
    {"siblings",
     [](CTree& t) {
         return walk(t.GetChild(), [](TPtr<CTree> n) { return n->GetNextSibling(); });
     }},
    {"counts",
     [](CTree& t) {
         return Texts{std::to_string(t.CList::Number()), std::to_string(t.Length()),
                      std::to_string(t.IsEmpty()), std::to_string(t.Number()),
                      std::to_string(t.NumberVisible())};
     }},
    {"by position",
     [](CTree& t) {
         // Position 40 lies beyond the first batch and the last position needs every batch, so
         // both have to make children on the way.
         return Texts{row(*t.GetChild(1)), row(*t.GetChild(40)), row(*t.GetChild(kLazyChildren)),
                      std::to_string(t.Where()), std::to_string(t.AtTail())};
     }},
    {"from the tail",
     [](CTree& t) {
         Texts out;
         // A walk from the tail needs the true last child, not the last one made so far, so the
         // remaining children have to be made before it begins.
         for (CItem* c = t.TailRaw(); c; c = c->PrevRaw())
             out.push_back(row(*static_cast<CTree*>(c)));
         return out;
     }},
    {"cursor",
     [](CTree& t) {
         Texts out;
         for (bool more = t.GotoHead(); more; more = t.GotoNext())
             out.push_back(row(*static_cast<CTree*>(t.Item().Ptr())) + "@" +
                           std::to_string(t.Where()));
         return out;
     }},
    {"cursor left alone",
     [](CTree& t) {
         // Nothing moves the cursor first, so this compares where it rests on a node that has just
         // been built.
         return Texts{std::to_string(t.Where()), row(*static_cast<CTree*>(t.Item().Ptr()))};
     }},
    {"found",
     [](CTree& t) {
         // "c050" is the 51st child and belongs to the fourth batch, so the search must go on
         // through the children that are still pending.
         return Texts{std::to_string(t.FindFirstText("c050")), std::to_string(t.Where())};
     }},
    {"pre-order",
     [](CTree& t) { return walk(&t, [](TPtr<CTree> n) { return n->GetNextItem(); }); }},
    {"rows",
     [](CTree& t) {
         // The handle made from &t is a temporary one; the handle in the test keeps the node alive
         // after it is gone. The last row is c069, 70 rows below the node.
         Texts out = walk(&t, [](TPtr<CTree> n) { return n->GetNextVisible(); });
         TPtr<CTree> last = t.GetLastVisible();
         out.push_back(last->GetText() + "@" + std::to_string(last->WhereVisible(&t)));
         out.push_back(std::to_string(t.GetChild(3)->WhereVisible(&t)));
         return out;
     }},
    {"closed and opened",
     [](CTree& t) {
         // Closing leaves 1 row and opening again gives 71. The lazy node has to turn its pending
         // children hidden and back to shown for the walk that follows.
         t.CloseNode();
         Texts out{std::to_string(t.NumberVisible())};
         t.OpenNode();
         out.push_back(std::to_string(t.NumberVisible()));
         for (const std::string& text : walk(&t, [](TPtr<CTree> n) { return n->GetNextVisible(); }))
             out.push_back(text);
         return out;
     }},
    {"closed then walked",
     [](CTree& t) {
         // The later batches are made while the node is closed. Their state words in the rows
         // reveal whether they came hidden like the eager node's children.
         t.CloseNode();
         Texts out;
         for (CItem* c = t.HeadRaw(); c; c = c->NextRaw())
             out.push_back(row(*static_cast<CTree*>(c)));
         return out;
     }},
    {"whole tree opened",
     [](CTree& t) {
         // Every node becomes a row: the node itself, its 70 children and the 14 children below
         // them, 85 in all.
         t.OpenTree();
         return Texts{std::to_string(t.NumberVisible())};
     }},
    {"sorted insert",
     [](CTree& t) {
         // "c0405" belongs between "c040" and "c041", beyond the first batch, so its place cannot
         // be found among the made children alone. The insert leaves the cursor on it, and "b"
         // then goes directly behind it.
         EXPECT_TRUE(t.InsertChild(node("c0405"), atSorted));
         EXPECT_TRUE(t.InsertChild(node("b"), atAfter));
         return childTexts(t);
     }},
    {"removal",
     [](CTree& t) {
         EXPECT_TRUE(t.GetChild(60)->RemoveThis(atAfter));
         Texts out = childTexts(t);
         out.push_back(std::to_string(t.Where()));
         return out;
     }},
    {"copy", [](CTree& t) { return Texts{shape(*TPtr<CTree>(new CTree(TPtr<CTree>(&t))))}; }},
    {"stored size", [](CTree& t) { return Texts{std::to_string(t.BookSize())}; }},
    {"marked clean",
     [](CTree& t) {
         // Marks just the node clean, then makes the remaining children during the walk. The mark
         // read afterwards must agree with that of the node whose children existed from the start.
         t.SetDirty(false, depthSelf);
         Texts out;
         for (CItem* c = t.HeadRaw(); c; c = c->NextRaw())
             out.push_back(row(*static_cast<CTree*>(c)));
         out.push_back(std::to_string(t.IsDirty(depthSelf)));
         t.SetDirty(false, depthDeep);
         out.push_back(std::to_string(t.IsDirty(depthDeep)));
         return out;
     }},
    {"last child",
     [](CTree& t) { return Texts{std::to_string(t.IsTail(t.GetChild(kLazyChildren).Ptr()))}; }},
    {"flushed",
     [](CTree& t) {
         // The pending children have to go along with the made ones: afterwards neither the count
         // nor the links may show a child.
         t.Flush();
         return Texts{std::to_string(t.CList::Number()), std::to_string(made(t))};
     }},
};

}  // namespace

// Whatever route reaches the children of a node that makes them when first reached sees what
// it would see had they all been made at once.
TEST(Tree, ChildrenMadeWhenReachedLookAsIfMadeAtOnce) {
    for (const auto& route : kRoutes) {
        SCOPED_TRACE(route.name);
        // Each route gets a new pair, since some routes close, flush or insert and would leave a
        // changed node for the next one.
        TPtr<LazyNode> lazy = new LazyNode(kLazyChildren, true);
        TPtr<LazyNode> eager = new LazyNode(kLazyChildren, false);
        // Makes sure that the lazy node really has children left to make; otherwise the comparison
        // would prove nothing.
        ASSERT_LT(made(*lazy), kLazyChildren);
        EXPECT_EQ(route.see(*lazy), route.see(*eager));
        // A walk of every child afterwards still agrees, and the lazy node leaves as it should.
        EXPECT_EQ(shape(*lazy), shape(*eager));
    }
}

// Counting the children and their rows, opening and closing the node, and a walk over the
// first rows make no more than those rows; a walk to the end or a tail makes them all.
TEST(Tree, CountsAndTheFirstRowsMakeNoMoreChildren) {
    TPtr<LazyNode> lazy = new LazyNode(kLazyChildren, true);
    const int32_t first = made(*lazy);
    EXPECT_EQ(first, int32_t(LazyNode::kBatch));
    EXPECT_EQ(lazy->CList::Number(), kLazyChildren);
    EXPECT_FALSE(lazy->IsEmpty());
    // The node's own row and 70 child rows make 71, though 16 children exist. The pending ones are
    // counted, not made.
    EXPECT_EQ(lazy->NumberVisible(), kLazyChildren + 1);
    lazy->CloseNode();
    EXPECT_EQ(lazy->NumberVisible(), 1);
    lazy->OpenNode();
    EXPECT_EQ(lazy->NumberVisible(), kLazyChildren + 1);
    // The first step reaches c000, and ten more reach c010. The hidden nodes below some children
    // add no rows.
    TPtr<CTree> row = lazy->GetNextVisible();
    for (int i = 0; i < 10; ++i) row = row->GetNextVisible();
    EXPECT_EQ(row->GetText(), "c010");
    // Has to answer that this is not the tail without making the later children, as the count
    // after it shows.
    EXPECT_FALSE(lazy->IsTail(row.Ptr()));
    EXPECT_EQ(made(*lazy), first);
    // Past the first batch the next is made on the way.
    for (int i = 0; i < 20; ++i) row = row->GetNextVisible();
    // Twenty steps from c010 lead to c030, which is in the second batch; 32 children are then
    // enough.
    EXPECT_EQ(row->GetText(), "c030");
    EXPECT_EQ(made(*lazy), 2 * first);
    // Called for its effect alone: to find the true tail, the node has to make all remaining
    // children.
    lazy->TailRaw();
    EXPECT_EQ(made(*lazy), kLazyChildren);
}

// A node that goes with children still to be made frees what it made and makes nothing more.
TEST(Tree, ANodeGoesWithChildrenStillToBeMade) {
    TPtr<LazyNode> lazy = new LazyNode(kLazyChildren, true);
    // The first and the last made child are held by handles, so both can be examined after their
    // parent has gone.
    TPtr<CTree> first(static_cast<CTree*>(lazy->HeadRaw()));
    CItem* tail = first.Ptr();
    while (tail->NextMade()) tail = tail->NextMade();
    TPtr<CTree> last(static_cast<CTree*>(tail));
    // Drops the only handle to the node while 54 children are still pending. Everything made
    // between the two held children is freed with it.
    lazy = TPtr<LazyNode>();
    for (const TPtr<CTree>& kept : {first, last}) {
        EXPECT_TRUE(kept->IsRoot());
        EXPECT_FALSE(kept->InList());
        EXPECT_FALSE(kept->NextRaw());
    }
    // Index 15 is the last of the first batch of 16, so the held child was indeed the end of the
    // made children.
    EXPECT_EQ(last->GetText(), "c015");
}
