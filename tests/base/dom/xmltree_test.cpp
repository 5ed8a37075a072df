/*
 * Checks how a tree of named nodes is searched by path and how a node keeps its type and value. In
 * a path a dot leads to a child and a colon to an attribute, names match in either case, and a
 * step that fails makes the whole result null. Attributes are not children: they hang in a tree of
 * their own, whose address the owning node carries as its value.
 */
#include "base/dom/xmltree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// config > server (attributes host, port) > log; config > client.
class XmlTree : public ::testing::Test {
protected:
    void SetUp() override {
        server = new CXMLTree("server", 0, 0);
        root->AddChild(server.Ptr(), atTail);
        root->AddChild(TPtr<CTree>(new CXMLTree("client", 0, 0)), atTail);
        log = new CXMLTree("log", 0, 0);
        server->AddChild(log.Ptr(), atTail);
        // The last argument is the value; the attribute test tells port from host by its 8.
        attributes->AddChild(TPtr<CTree>(new CXMLTree("host", 0, iAttribute, 7)), atTail);
        attributes->AddChild(TPtr<CTree>(new CXMLTree("port", 0, iAttribute, 8)), atTail);
        // The address travels as a plain integer, while the fixture's attributes member keeps the
        // tree alive.
        server->SetValue(0, reinterpret_cast<uintptr_t>(attributes.Ptr()));
    }

    // These initialisers run before SetUp, which already needs both trees.
    TPtr<CXMLTree> root = new CXMLTree("config", 0, iAttribute);
    TPtr<CXMLTree> attributes = new CXMLTree("attributes", 0, iAttribute);
    TPtr<CXMLTree> server;
    TPtr<CXMLTree> log;
};

TEST_F(XmlTree, PathsLeadDownTheChildren) {
    EXPECT_EQ(root->FindPath("server.log"), log);
    EXPECT_EQ(root->FindPath("SERVER.Log"), log);
    EXPECT_EQ(root->FindPath("client")->GetText(), "client");
    EXPECT_FALSE(root->FindPath("sever.log"));
    // log has no children, so the third step finds nothing and the match so far is not returned.
    EXPECT_FALSE(root->FindPath("server.log.deeper"));
    EXPECT_FALSE(root->FindPath(""));
    EXPECT_FALSE(root->FindPath("server..log"));
}

TEST_F(XmlTree, ANameIsNeverMatchedAgainstTheStartingNode) {
    TPtr<CXMLTree> same = new CXMLTree("config", 0, 0);
    EXPECT_FALSE(same->FindPath("config"));
    TPtr<CXMLTree> child = new CXMLTree("config", 0, 0);
    same->AddChild(child.Ptr(), atTail);
    EXPECT_EQ(same->FindPath("config"), child);
}

TEST_F(XmlTree, AttributesThroughTheAttributeTree) {
    TPtr<CXMLTree> port = root->FindPath("server:port");
    ASSERT_TRUE(port);
    EXPECT_EQ(port->GetValue(), 8u);
    EXPECT_EQ(port->GetType(), iAttribute);
    EXPECT_FALSE(root->FindPath("server:missing"));
    // A node without an attribute tree has no attributes; nothing is followed.
    EXPECT_FALSE(root->FindPath("server.log:host"));
    EXPECT_FALSE(root->FindPath("client:host"));
}

TEST_F(XmlTree, TheValueHoldsAWholeAddress) {
    // Pointer-sized: an address above 4 GiB survives.
    const uintptr_t high = uintptr_t(0x7F12'3456'7890);
    // Cut to 32 bits the value would come back as 0x34567890, and the comparison would fail.
    TPtr<CXMLTree> node = new CXMLTree("n", 0, 0, high);
    EXPECT_EQ(node->GetValue(), high);
    node->SetValue(iAttribute, 5);
    EXPECT_EQ(node->GetType(), iAttribute);
    EXPECT_EQ(node->GetValue(), 5u);
    node->SetType(3);
    EXPECT_EQ(node->GetType(), 3);
}

TEST(XmlTreeBasics, ConstructionAndType) {
    TPtr<CXMLTree> empty = new CXMLTree;
    EXPECT_EQ(empty->GetText(), "");
    EXPECT_EQ(empty->GetState(), 0u);
    EXPECT_EQ(empty->GetType(), 0);
    EXPECT_EQ(empty->GetValue(), 0u);
    EXPECT_EQ(empty->Ima(), iXMLTree);
    EXPECT_TRUE(empty->Isa(iXMLTree));
    EXPECT_TRUE(empty->Isa(iTree));
    EXPECT_FALSE(empty->Isa(iNode));
    TPtr<CXMLTree> named = new CXMLTree("t", CTree::kVisible, 2);
    EXPECT_EQ(named->GetState(), CTree::kVisible);
    EXPECT_EQ(named->GetType(), 2);
    EXPECT_EQ(named->GetValue(), 0u);
}

TEST(XmlTreeBasics, PathsTooLongForARecordFindNothing) {
    TPtr<CXMLTree> root = new CXMLTree("r", 0, 0);
    root->AddChild(TPtr<CTree>(new CXMLTree("a", 0, 0)), atTail);
    EXPECT_FALSE(root->FindPath(("a" + std::string(5000, '.')).c_str()));
    EXPECT_FALSE(root->FindPath(nullptr));
}

}  // namespace
