// The rows of the XPath and event modules that take or give nodes, called on a stack of cells
// made by hand with the nodes of a document the host built: node sets, count() as a real, a
// context the evaluator refuses, and the nodes an event keeps.
#include <gtest/gtest.h>

#include <string>

#include "base/core/errors.h"
#include "base/dom/events.h"
#include "base/dom/nodelist.h"
#include "language/runtime/registry.h"
#include "tests/support/xpathtest.h"

namespace {

// The row of a module's slot, slot 1 first.
const aSlot& Row(const char* module, int slot) {
    const aBuiltIn* row = FindBuiltIn(module);
    EXPECT_TRUE(row && row->table);
    return row->table->slots[slot - 1];
}

// A stack of cells: cell 0 stands for what lies under a call's operands.
class aStack {
public:
    aStack() { sp = cells; }
    ~aStack() {
        for (aVar& cell : cells) cell.Release();
    }
    aStack& Int(int32_t value) {
        (++sp)->SetInt(value);
        return *this;
    }
    aStack& Text(const char* text) {
        (++sp)->SetStr(text);
        return *this;
    }
    aStack& Object(CAtom* object) {
        ++sp;
        if (object) object->RegRef();
        sp->typ = tCom;
        sp->val = reinterpret_cast<uintptr_t>(object);
        return *this;
    }
    // Calls the row and leaves its result on top.
    aStack& Call(const char* module, int slot) {
        EXPECT_EQ(Row(module, slot).native(sp), 0);
        return *this;
    }
    // The object on top, taken off: the caller holds the reference the cell held.
    template <typename T>
    TPtr<T> Take() {
        EXPECT_TRUE(sp->HoldsAtom());
        TPtr<T> object(dynamic_cast<T*>(reinterpret_cast<CAtom*>(sp->val)));
        sp->Release();
        --sp;
        return object;
    }
    int Depth() const { return int(sp - cells); }

    aVar cells[20];
    aVar* sp;
};

class XPathRows : public ::testing::Test {
protected:
    TPtr<CDocument> doc = xpathtest::Document(
        "<list><item id=\"a\">1</item><item id=\"b\">2</item><item id=\"c\">3</item></list>");
    TPtr<CXPath> xpath = new CXPath;
};

TEST_F(XPathRows, NodeSetsAndCountAsAReal) {
    aStack stack;
    TPtr<CNodeList> items = stack.Object(xpath.Ptr())
                                .Object(doc.Ptr())
                                .Text("//item")
                                .Call("CXPATH", 8)
                                .Take<CNodeList>();
    EXPECT_EQ(xpathtest::Labels(items), "item#a item#b item#c");

    stack.Object(xpath.Ptr()).Object(doc.Ptr()).Text("count(//item)").Call("CXPATH", 9);
    stack.Call("CXPATHITEM", 17);
    ASSERT_EQ(stack.Depth(), 1);
    EXPECT_EQ(stack.sp->typ, uintptr_t(tReal));
    EXPECT_EQ(stack.sp->Real(), 3.0);

    TPtr<CNode> second = stack.Object(xpath.Ptr())
                             .Object(doc.Ptr())
                             .Text("/list/item[2]")
                             .Int(0)
                             .Call("CXPATH", 7)
                             .Take<CNode>();
    ASSERT_TRUE(second);
    EXPECT_EQ(xpathtest::Label(second), "item#b");
}

TEST_F(XPathRows, AnItemOfANodeHoldsItsOwnList) {
    CNode* item = doc->FirstChildPtr()->FirstChildPtr();
    aStack stack;
    TPtr<CXPathItem> one = stack.Object(item).Call("CXPATHITEM", 6).Take<CXPathItem>();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Type(), XP_NODESET);
    TPtr<CNodeList> list = stack.Object(one.Ptr()).Call("CXPATHITEM", 19).Take<CNodeList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Length(), 1u);
    EXPECT_EQ(list.Ptr(), one->NodeSetPtr());
    TPtr<CXPathItem> copy = stack.Object(one.Ptr()).Call("CXPATHITEM", 7).Take<CXPathItem>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->NodeSetPtr(), list.Ptr());
    EXPECT_EQ(copy->NodeCount(), 1u);
    EXPECT_EQ(stack.Depth(), 0);
}

// Only a document or an element is a context: a text node gives nil and the evaluator's error.
TEST_F(XPathRows, ATextContextIsRefused) {
    CNode* text = doc->FirstChildPtr()->FirstChildPtr()->FirstChildPtr();
    ASSERT_EQ(text->NodeType(), TEXT_NODE);
    aStack stack;
    stack.Object(xpath.Ptr()).Object(text).Text("..").Int(0).Call("CXPATH", 7);
    EXPECT_EQ(stack.Depth(), 1);
    EXPECT_EQ(stack.sp->val, 0u);
    stack.Object(xpath.Ptr()).Call("CXPATH", 10);
    EXPECT_EQ(stack.sp->Int(), int32_t(XPE_NOCONTEXT));
}

// A mouse event keeps its related target, and a mutation event its related node, after the
// cells that passed them have gone.
TEST_F(XPathRows, EventsKeepTheNodesTheyWereGiven) {
    TPtr<CElement> loose = doc->CreateElement("loose");
    const uint32_t before = loose->RefCount();
    TPtr<CMouseEvent> mouse = new CMouseEvent;
    aStack stack;
    stack.Object(mouse.Ptr()).Text("click").Int(1).Int(1).Int(0).Int(1).Int(2).Int(3).Int(4);
    stack.Int(0).Int(0).Int(0).Int(0).Int(65538).Object(loose.Ptr()).Call("CMOUSEEVENT", 5);
    EXPECT_EQ(stack.Depth(), 0);
    EXPECT_EQ(mouse->RelatedTarget().Ptr(), loose.Ptr());
    EXPECT_EQ(mouse->Button(), 2);
    EXPECT_EQ(loose->RefCount(), before + 1);
    TPtr<CMutationEvent> mutation = new CMutationEvent;
    stack.Object(mutation.Ptr()).Text("DOMNodeInserted").Int(1).Int(0).Object(loose.Ptr());
    stack.Text("").Text("new").Text("").Int(2).Call("CMUTATIONEVENT", 5);
    EXPECT_EQ(mutation->RelatedNode().Ptr(), loose.Ptr());
    TPtr<CNode> related = stack.Object(mutation.Ptr()).Call("CMUTATIONEVENT", 6).Take<CNode>();
    EXPECT_EQ(related.Ptr(), loose.Ptr());
    related = nullptr;
    mouse = nullptr;
    mutation = nullptr;
    EXPECT_EQ(loose->RefCount(), before);
}

}  // namespace
