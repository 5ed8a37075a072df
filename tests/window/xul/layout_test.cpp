// Box layout: the two passes over trees of boxes whose sizes do not depend on any font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/xul/xultest.h"

namespace layout_test {

using xultest::FormTest;
using xultest::Markup;

// A box of a fixed size with the attributes.
std::string fixed(const char* id, int32_t w, int32_t h, const std::string& more = "") {
    // The extra attributes go into the tag as they are, so they must be written as name="value"
    // and must not repeat id, width or height, which XML allows only once.
    return "<xul:box id=\"" + std::string(id) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" " + more + "/>";
}

// The rectangle a widget should have after the second pass. Left and top count from the root's
// corner, not from the parent's: in the nested case c is at 3, 8, which is row's 1, 5 plus row's
// margins 2, 3.
struct Place {
    const char* id;
    int32_t left, top, wide, high;
};

// The window is never opened here. The tests run the layout passes by hand, so the sizes are
// exactly those they pass in.
class Layout : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        window = Window("layout");
    }
    TPtr<CFormWindow> window;
};

TEST_F(Layout, TheTableOfBoxes) {
    const struct {
        const char* name;
        std::string markup;  // the root's id is "root"
        // The size handed to the root. With 0, 0 the minimum decides where the children go, though
        // the root itself still records 0 by 0. What is left over the minimum is shared by flex:
        // 200 less b's 20 leaves 180, so a gets 45 and b gets 20 + 135 = 155.
        int32_t width, height;
        // Along the box the minimum counts the margin twice for each child, while placing puts it
        // once before each. In the first case that is 20 + 10 + 2 * 4 = 38 high, yet b stands at 2
        // + 20 + 2 = 24. A single margin value sets only the horizontal one.
        int32_t minWide, minHigh;
        std::vector<Place> places;
    } cases[] = {
        {"a column with margins 4,2",
         Markup("vbox", "id=\"root\" margins=\"4,2\"", fixed("a", 50, 20) + fixed("b", 30, 10)),
         0,
         0,
         58,
         38,
         {{"root", 0, 0, 0, 0}, {"a", 4, 2, 50, 20}, {"b", 4, 24, 50, 10}}},
        {"flex 1:3 in 200 pixels",
         Markup("hbox", "id=\"root\"",
                "<xul:box id=\"a\" flex=\"1\"/>" + fixed("b", 20, 5, "flex=\"3\"")),
         200,
         10,
         20,
         5,
         {{"a", 0, 0, 45, 10}, {"b", 45, 0, 155, 10}}},
        {"a surplus of 100 in a column",
         Markup("vbox", "id=\"root\"",
                fixed("a", 10, 10, "flex=\"1\"") + fixed("b", 10, 10, "flex=\"3\"")),
         10,
         120,
         10,
         20,
         {{"a", 0, 0, 10, 35}, {"b", 0, 35, 10, 85}}},
        {"a hidden child adds nothing but is placed",
         Markup("vbox", "id=\"root\"",
                fixed("a", 50, 20) + fixed("h", 70, 30, "hidden=\"true\"") +
                    fixed("b", 50, 10, "flex=\"1\"")),
         0,
         40,
         50,
         30,
         {{"a", 0, 0, 50, 20}, {"h", 0, 20, 50, 0}, {"b", 0, 20, 50, 20}}},
        {"below the minimum the minimum holds",
         Markup("vbox", "id=\"root\" margins=\"4,2\"", fixed("a", 50, 20) + fixed("b", 30, 10)),
         20,
         10,
         58,
         38,
         {{"root", 0, 0, 20, 10}, {"a", 4, 2, 50, 20}, {"b", 4, 24, 50, 10}}},
        {"the box's own size is its least",
         Markup("hbox", "id=\"root\" width=\"90\" height=\"15\"", fixed("a", 10, 10)),
         0,
         0,
         90,
         15,
         {{"a", 0, 0, 10, 15}}},
        {"nested boxes place absolutely",
         Markup("vbox", "id=\"root\" margins=\"1\"",
                fixed("a", 5, 5) + "<xul:hbox id=\"row\" margins=\"2,3\">" + fixed("c", 7, 4) +
                    fixed("d", 6, 9) + "</xul:hbox>"),
         0,
         0,
         23,
         20,
         {{"a", 1, 0, 21, 5}, {"row", 1, 5, 21, 15}, {"c", 3, 8, 7, 9}, {"d", 12, 8, 6, 9}}},
        {"orient turns a row into a column",
         Markup("hbox", "id=\"root\" orient=\"vertical\"", fixed("a", 5, 5) + fixed("b", 5, 5)),
         0,
         0,
         5,
         10,
         {{"a", 0, 0, 5, 5}, {"b", 0, 5, 5, 5}}},
        // A deck is stacked: the first child at the margins, every later one at the corner; a
        // child with children fills the deck, a childless one keeps the size it had.
        {"a stacked deck",
         Markup("deck", "id=\"root\" margins=\"3\"",
                "<xul:box id=\"a\" width=\"40\" height=\"20\"><xul:box id=\"in\"/></xul:box>" +
                    fixed("b", 10, 10)),
         0,
         0,
         46,
         20,
         {{"a", 3, 0, 40, 20}, {"b", 0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a document of its own, so no size is left over from the case before.
        TPtr<CFormDocument> document = Document(window, c.markup);
        CWidget* root = ById(document, "root");
        ASSERT_TRUE(root);
        // The order matters: the attributes are taken in first, then the minimum sizes are worked
        // out from the children up, and only then can SetSize share out the room.
        root->ValidateForm();
        root->SetMinSize();
        root->SetSize(c.width, c.height);
        // The minimum must outlast the second pass: a root given 20 by 10 still reports 58 by 38.
        EXPECT_EQ(root->GetMinWide(), c.minWide);
        EXPECT_EQ(root->GetMinHigh(), c.minHigh);
        for (const Place& p : c.places) {
            SCOPED_TRACE(p.id);
            CWidget* w = ById(document, p.id);
            ASSERT_TRUE(w);
            EXPECT_EQ(w->Left(), p.left);
            EXPECT_EQ(w->Top(), p.top);
            EXPECT_EQ(w->Wide(), p.wide);
            EXPECT_EQ(w->High(), p.high);
        }
    }
}

TEST_F(Layout, HitTestsFindTheDeepestVisibleWidget) {
    TPtr<CFormDocument> document =
        Document(window, Markup("vbox", "id=\"root\"",
                                "<xul:hbox id=\"row\">" + fixed("a", 10, 10) + fixed("b", 10, 10) +
                                    "</xul:hbox>" + fixed("c", 20, 10)));
    CWidget* root = ById(document, "root");
    root->ValidateForm();
    root->SetMinSize();
    // The minimum is 20 by 20: row with a and b side by side in the upper half, c below it.
    root->SetSize(root->GetMinWide(), root->GetMinHigh());
    const auto at = [&](int32_t x, int32_t y) -> std::string {
        TPtr<CWidget> hit = root->inBounds(new CPoint(x, y));
        return hit ? hit->getIDAttribute() : "none";
    };
    EXPECT_EQ(at(0, 0), "a");
    EXPECT_EQ(at(15, 5), "b");
    EXPECT_EQ(at(5, 15), "c");
    EXPECT_EQ(at(25, 5), "none");
    // A hidden box hides its whole subtree.
    ById(document, "row")->Hide();
    // No layout runs after Hide, so row keeps its place, but the point now falls through to the
    // root behind it.
    EXPECT_EQ(at(15, 5), "root");
    // Points go from the client area into a widget's own coordinates and back.
    TPtr<CPoint> p = new CPoint(17, 14);
    // The point itself is changed. c starts at 0, 10, so 14 becomes 4 and the 17 stays; the way
    // back adds the 10 again.
    ById(document, "c")->ClientToWidget(p);
    EXPECT_EQ(p->X(), 17);
    EXPECT_EQ(p->Y(), 4);
    ById(document, "c")->WidgetToClient(p);
    EXPECT_EQ(p->Y(), 14);
}

TEST_F(Layout, ADeckShowsOnlyItsSelectedChild) {
    // Each child holds an empty box because a deck gives its size only to children that have
    // children. A childless b would stay 0 by 0 and could not be hit at 5, 5.
    TPtr<CFormDocument> document = Document(
        window, Markup("deck", "id=\"root\" selectedIndex=\"1\"",
                       "<xul:box id=\"a\" width=\"10\" height=\"10\"><xul:box/></xul:box>"
                       "<xul:box id=\"b\" width=\"10\" height=\"10\"><xul:box/></xul:box>"));
    auto* deck = static_cast<CWDeck*>(ById(document, "root"));
    deck->ValidateForm();
    deck->SetMinSize();
    deck->SetSize(deck->GetMinWide(), deck->GetMinHigh());
    TPtr<CCanvas> canvas = new CCanvas(0);
    EXPECT_TRUE(deck->paint(canvas));
    // selectedIndex counts from 0 and GetShownIndex from 1, so 1 is reported as 2.
    EXPECT_EQ(deck->GetShownIndex(), 2);
    EXPECT_TRUE(ById(document, "a")->IsHidden());
    EXPECT_FALSE(ById(document, "b")->IsHidden());
    // Both children cover this point, so the hit depends on a being hidden.
    EXPECT_EQ(deck->inBounds(new CPoint(5, 5)).Ptr(), ById(document, "b"));
    deck->SetAttribute("selectedIndex", "-1");
    // Painting again is enough to take up the new index; neither ValidateForm nor a layout pass is
    // run in between. An index of -1 shows the first child.
    deck->paint(canvas);
    EXPECT_EQ(deck->GetShownIndex(), 1);
    EXPECT_FALSE(ById(document, "a")->IsHidden());
    EXPECT_TRUE(ById(document, "b")->IsHidden());
}

}  // namespace layout_test
