// The rows of the XPath and event modules that take or give nodes, called on a stack of cells
// made by hand with the nodes of a document the host built: node sets, count() as a real, a
// context the evaluator refuses, and the nodes an event keeps.
#include <gtest/gtest.h>

#include <string>

#include "base/core/errors.h"
#include "base/dom/events.h"
#include "base/dom/nodelist.h"
#include "tests/language/bindings/cellstack.h"
#include "tests/support/xpathtest.h"

namespace {

using zintratest::aCellStack;

class XPathRows : public ::testing::Test {
protected:
    TPtr<CDocument> doc = xpathtest::Document(
        "<list><item id=\"a\">1</item><item id=\"b\">2</item><item id=\"c\">3</item></list>");
    TPtr<CXPath> xpath = new CXPath;
};

TEST_F(XPathRows, NodeSetsAndCountAsAReal) {
    aCellStack stack;
    TPtr<CNodeList> items = stack.Object(xpath.Ptr())
                                .Object(doc.Ptr())
                                .Text("//item")
                                .Run("CXPATH", 8)
                                .Take<CNodeList>();
    EXPECT_EQ(xpathtest::Labels(items), "item#a item#b item#c");

    stack.Object(xpath.Ptr()).Object(doc.Ptr()).Text("count(//item)").Run("CXPATH", 9);
    stack.Run("CXPATHITEM", 17);
    ASSERT_EQ(stack.Depth(), 1);
    EXPECT_EQ(stack.sp->typ, uintptr_t(tReal));
    EXPECT_EQ(stack.sp->Real(), 3.0);

    TPtr<CNode> second = stack.Object(xpath.Ptr())
                             .Object(doc.Ptr())
                             .Text("/list/item[2]")
                             .Int(0)
                             .Run("CXPATH", 7)
                             .Take<CNode>();
    ASSERT_TRUE(second);
    EXPECT_EQ(xpathtest::Label(second), "item#b");
}

TEST_F(XPathRows, AnItemOfANodeHoldsItsOwnList) {
    CNode* item = doc->FirstChildPtr()->FirstChildPtr();
    aCellStack stack;
    TPtr<CXPathItem> one = stack.Object(item).Run("CXPATHITEM", 6).Take<CXPathItem>();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Type(), XP_NODESET);
    TPtr<CNodeList> list = stack.Object(one.Ptr()).Run("CXPATHITEM", 19).Take<CNodeList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Length(), 1u);
    EXPECT_EQ(list.Ptr(), one->NodeSetPtr());
    TPtr<CXPathItem> copy = stack.Object(one.Ptr()).Run("CXPATHITEM", 7).Take<CXPathItem>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->NodeSetPtr(), list.Ptr());
    EXPECT_EQ(copy->NodeCount(), 1u);
    EXPECT_EQ(stack.Depth(), 0);
}

// Only a document or an element is a context: a text node gives nil and the evaluator's error.
TEST_F(XPathRows, ATextContextIsRefused) {
    CNode* text = doc->FirstChildPtr()->FirstChildPtr()->FirstChildPtr();
    ASSERT_EQ(text->NodeType(), TEXT_NODE);
    aCellStack stack;
    stack.Object(xpath.Ptr()).Object(text).Text("..").Int(0).Run("CXPATH", 7);
    EXPECT_EQ(stack.Depth(), 1);
    EXPECT_EQ(stack.sp->val, 0u);
    stack.Object(xpath.Ptr()).Run("CXPATH", 10);
    EXPECT_EQ(stack.sp->Int(), int32_t(XPE_NOCONTEXT));
}

// A mouse event keeps its related target, and a mutation event its related node, after the
// cells that passed them have gone.
TEST_F(XPathRows, EventsKeepTheNodesTheyWereGiven) {
    TPtr<CElement> loose = doc->CreateElement("loose");
    const uint32_t before = loose->RefCount();
    TPtr<CMouseEvent> mouse = new CMouseEvent;
    aCellStack stack;
    stack.Object(mouse.Ptr()).Text("click").Int(1).Int(1).Int(0).Int(1).Int(2).Int(3).Int(4);
    stack.Int(0).Int(0).Int(0).Int(0).Int(65538).Object(loose.Ptr()).Run("CMOUSEEVENT", 5);
    EXPECT_EQ(stack.Depth(), 0);
    EXPECT_EQ(mouse->RelatedTarget().Ptr(), loose.Ptr());
    EXPECT_EQ(mouse->Button(), 2);
    EXPECT_EQ(loose->RefCount(), before + 1);
    TPtr<CMutationEvent> mutation = new CMutationEvent;
    stack.Object(mutation.Ptr()).Text("DOMNodeInserted").Int(1).Int(0).Object(loose.Ptr());
    stack.Text("").Text("new").Text("").Int(2).Run("CMUTATIONEVENT", 5);
    EXPECT_EQ(mutation->RelatedNode().Ptr(), loose.Ptr());
    TPtr<CNode> related = stack.Object(mutation.Ptr()).Run("CMUTATIONEVENT", 6).Take<CNode>();
    EXPECT_EQ(related.Ptr(), loose.Ptr());
    related = nullptr;
    mouse = nullptr;
    mutation = nullptr;
    EXPECT_EQ(loose->RefCount(), before);
}

}  // namespace
