/*
 * Exercises the node tree through its calls: which child operations are taken, which code a
 * refusal leaves, and how parent, owner document and document element follow a node that is
 * inserted, removed, replaced or outlives its document. Three tables of cases feed three
 * parameterised bodies, which make one call and then compare its result and the recorded code. The
 * tests start from the fixture's tree, a root holding a and b, and googletest builds a new fixture
 * object for each test, so changes do not carry over. A code has to be read right after the call
 * it belongs to, because a later operation can clear it.
 */
#include <functional>

#include "tests/support/domtest.h"
#include "tests/support/smallstack.h"

namespace {

using NodeTree = DomFixture;

// A node of each kind, made by the document (or, for a document type, by the implementation).
TPtr<CNode> make(CDocument& doc, uint16_t type) {
    // The nodes come back without a parent, so a refusal seen later is due to the pair of kinds
    // and not to an earlier place in a tree.
    switch (type) {
        case ELEMENT_NODE: return doc.CreateElement("e").Ptr();
        case ATTRIBUTE_NODE: return doc.CreateAttribute("at").Ptr();
        case TEXT_NODE: return doc.CreateTextNode("t").Ptr();
        case CDATA_SECTION_NODE: return doc.CreateCDATASection("c").Ptr();
        case ENTITY_REFERENCE_NODE: return doc.CreateEntityReference("r").Ptr();
        case PROCESSING_INSTRUCTION_NODE: return doc.CreateProcessingInstruction("p", "d").Ptr();
        case COMMENT_NODE: return doc.CreateComment("m").Ptr();
        // This is a document of its own, not the one passed in; tests that need the fixture's
        // document as the node under test pick it before they call make.
        case DOCUMENT_NODE: return new CDocument;
        case DOCUMENT_TYPE_NODE:
            return doc.Implementation()->CreateDocumentType("dt", "", "").Ptr();
        case DOCUMENT_FRAGMENT_NODE: {
            // The fragment gets one text because appending a fragment moves its children. With an
            // empty one, an empty parent would still have no last child, and CodeOfAppendChild
            // would dereference null.
            TPtr<CNode> fragment = doc.CreateDocumentFragment().Ptr();
            fragment->AppendChild(doc.CreateTextNode("ft").Ptr());
            return fragment;
        }
        // A kind without a case gives null, and the test bodies dereference what they get as
        // parent or node, so a new kind in a table needs a case here first.
        default: return nullptr;
    }
}

// One row of the append table: both fields are node types, and code is what the call must leave,
// with 0 for an accepted child.
struct AppendCase {
    uint16_t parent;
    uint16_t child;
    uint32_t code;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of AppendCase; without it a failure would show the struct as raw bytes.
void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.parent << "<-" << c.child << " code " << c.code;
}

class AppendRules : public DomFixture, public ::testing::WithParamInterface<AppendCase> {};

// The structure rules and the member table decide AppendChild for each pair of node kinds.
TEST_P(AppendRules, CodeOfAppendChild) {
    const AppendCase c = GetParam();
    // A document as parent has to be the fixture's own: children are created by doc, and a second
    // document would answer WRONG_DOCUMENT_ERR instead of the code the kinds decide.
    TPtr<CNode> parent = c.parent == DOCUMENT_NODE ? TPtr<CNode>(doc.Ptr()) : make(*doc, c.parent);
    TPtr<CNode> child = make(*doc, c.child);
    // The qualified call takes the list base's count directly, whatever a derived class may define
    // under that name. It is read before the append so that a refusal can be shown to leave the
    // list as it was.
    const int32_t before = parent->CList::Number();
    TPtr<CNode> result = parent->AppendChild(child);
    EXPECT_EQ(code(), c.code);
    // A non-zero code and a null result go together here, so the row's code alone picks which
    // branch applies.
    if (c.code) {
        EXPECT_FALSE(result);
        EXPECT_EQ(parent->CList::Number(), before);
    } else {
        // The answer is the node that was passed in, also for a fragment, although what ends up in
        // the parent is then the fragment's text.
        EXPECT_EQ(result, child);
        // A fragment hands over its children; any other node is itself the last child.
        EXPECT_EQ(parent->LastChildPtr()->NodeType(),
                  c.child == DOCUMENT_FRAGMENT_NODE ? uint16_t(TEXT_NODE) : c.child);
    }
}

// Two codes separate two reasons. Texts, comments, instructions and entity references do not offer
// the call at all and give INVALID_ACCESS_ERR; an attribute as parent, or a child of the wrong
// kind, gives HIERARCHY_REQUEST_ERR. The document already holds root, so its row with an element
// child appends a second element and still expects 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AppendRules,
    ::testing::Values(AppendCase{ELEMENT_NODE, ELEMENT_NODE, 0},
                      AppendCase{ELEMENT_NODE, TEXT_NODE, 0},
                      AppendCase{ELEMENT_NODE, CDATA_SECTION_NODE, 0},
                      AppendCase{ELEMENT_NODE, ENTITY_REFERENCE_NODE, 0},
                      AppendCase{ELEMENT_NODE, PROCESSING_INSTRUCTION_NODE, 0},
                      AppendCase{ELEMENT_NODE, COMMENT_NODE, 0},
                      AppendCase{ELEMENT_NODE, DOCUMENT_FRAGMENT_NODE, 0},
                      AppendCase{ELEMENT_NODE, ATTRIBUTE_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{ELEMENT_NODE, DOCUMENT_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{ELEMENT_NODE, DOCUMENT_TYPE_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{DOCUMENT_NODE, ELEMENT_NODE, 0},
                      AppendCase{DOCUMENT_NODE, COMMENT_NODE, 0},
                      AppendCase{DOCUMENT_NODE, PROCESSING_INSTRUCTION_NODE, 0},
                      AppendCase{DOCUMENT_NODE, DOCUMENT_TYPE_NODE, 0},
                      AppendCase{DOCUMENT_NODE, TEXT_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{DOCUMENT_NODE, CDATA_SECTION_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{DOCUMENT_NODE, DOCUMENT_FRAGMENT_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{DOCUMENT_FRAGMENT_NODE, TEXT_NODE, 0},
                      AppendCase{DOCUMENT_FRAGMENT_NODE, ATTRIBUTE_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{ATTRIBUTE_NODE, TEXT_NODE, HIERARCHY_REQUEST_ERR},
                      AppendCase{TEXT_NODE, TEXT_NODE, INVALID_ACCESS_ERR},
                      AppendCase{COMMENT_NODE, TEXT_NODE, INVALID_ACCESS_ERR},
                      AppendCase{PROCESSING_INSTRUCTION_NODE, TEXT_NODE, INVALID_ACCESS_ERR},
                      AppendCase{ENTITY_REFERENCE_NODE, TEXT_NODE, INVALID_ACCESS_ERR}));

// One refusal or success of a child operation: the call, the code it must leave, and the
// children of root afterwards.
struct ChildCase {
    const char* name;
    // Takes the base fixture because ChildOps is declared further down; the second argument is the
    // foreign document, for cases that need a node from elsewhere. Any setup belongs inside the
    // call, before the operation whose result is returned.
    std::function<TPtr<CNode>(DomFixture&, CDocument&)> call;
    uint32_t code;
    // Names of root's children in order, separated by spaces: inserting n before b gives "a n b".
    // Changes below a do not show here.
    const char* rootChildren;
};

// Prints the name alone, since a std::function has no readable form.
void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

// The lambdas in the table are not members of the fixture, so they reach its tree through these
// public accessors.
class ChildOps : public DomFixture, public ::testing::WithParamInterface<ChildCase> {
public:
    // Held by the fixture object, so the owner of a foreign node is still alive while the call
    // runs and the checks read the tree.
    TPtr<CDocument> other = new CDocument;

    TPtr<CElement> Root() { return root; }
    TPtr<CElement> A() { return a; }
    TPtr<CElement> B() { return b; }
    TPtr<CDocument> Doc() { return doc; }
};

TEST_P(ChildOps, RecordsItsCode) {
    const ChildCase& c = GetParam();
    TPtr<CNode> result = c.call(*this, *other);
    EXPECT_EQ(code(), c.code) << c.name;
    // Ties result and code in both directions: null exactly when a code is expected. This holds
    // for the rows of this table, but not for calls that change nothing, which
    // SameOrNullNodesChangeNothingAndRecordNothing covers.
    EXPECT_EQ(!result, c.code != 0) << c.name;
    EXPECT_EQ(children(root), c.rootChildren) << c.name;
}

// The cast is valid only because RecordsItsCode passes its own ChildOps object to the call; with
// another fixture behind the reference it would be undefined behaviour.
ChildOps& self(DomFixture& f) { return static_cast<ChildOps&>(f); }

// The rows go through insert, replace, remove and append in turn. A refused row expects "a b",
// which shows that the refusal came before anything was unlinked.
INSTANTIATE_TEST_SUITE_P(
    W3CCodes, ChildOps,
    ::testing::Values(
        ChildCase{"insert before a reference child",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      return t.Root()->InsertBefore(t.Doc()->CreateElement("n").Ptr(), t.B().Ptr());
                  },
                  0, "a n b"},
        ChildCase{"insert without reference appends",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      // A null reference child means the end of the list, so n lands after b.
                      return t.Root()->InsertBefore(t.Doc()->CreateElement("n").Ptr(), nullptr);
                  },
                  0, "a b n"},
        ChildCase{"insert before a node of another parent",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      TPtr<CElement> n = t.Doc()->CreateElement("n");
                      // Root is no child of itself, its parent being the document, so it cannot
                      // serve as the reference and the lookup among root's children fails.
                      return t.Root()->InsertBefore(n.Ptr(), t.Root().Ptr());
                  },
                  NOT_FOUND_ERR, "a b"},
        ChildCase{"insert an attribute",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      return t.Root()->InsertBefore(t.Doc()->CreateAttribute("x").Ptr(),
                                                    t.B().Ptr());
                  },
                  HIERARCHY_REQUEST_ERR, "a b"},
        ChildCase{"insert an ancestor below its descendant",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      TPtr<CElement> c = t.Doc()->CreateElement("c");
                      t.A()->AppendChild(c.Ptr());
                      // The reference c is a real child of a, so a missing reference cannot be the
                      // cause; the refusal comes from root being the parent of a.
                      return t.A()->InsertBefore(t.Root().Ptr(), c.Ptr());
                  },
                  HIERARCHY_REQUEST_ERR, "a b"},
        ChildCase{"insert a node of another document",
                  [](DomFixture& f, CDocument& other) {
                      return self(f).Root()->InsertBefore(other.CreateElement("n").Ptr(),
                                                          self(f).B().Ptr());
                  },
                  WRONG_DOCUMENT_ERR, "a b"},
        ChildCase{"insert a node of no document before a reference",
                  [](DomFixture& f, CDocument&) {
                      // Built directly and not by a document, so it has no owner. InsertBefore
                      // refuses such a node, while AppendChild takes it into the parent's
                      // document, as DeepCloneCopiesTheSubtree does with its base node.
                      TPtr<CNode> n = new CElement("n");
                      return self(f).Root()->InsertBefore(n, self(f).B().Ptr());
                  },
                  WRONG_DOCUMENT_ERR, "a b"},
        ChildCase{"insert into a read-only parent",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      t.Root()->ReadOnly(true);
                      return t.Root()->InsertBefore(t.Doc()->CreateElement("n").Ptr(), t.B().Ptr());
                  },
                  NO_MODIFICATION_ALLOWED_ERR, "a b"},
        ChildCase{"insert a child taken from a read-only parent",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      TPtr<CElement> c = t.Doc()->CreateElement("c");
                      t.A()->AppendChild(c.Ptr());
                      // The flag has to be set after c is appended, or the setup itself would be
                      // refused. The target root stays writable: the refusal comes from a, which
                      // would lose a child.
                      t.A()->ReadOnly(true);
                      return t.Root()->InsertBefore(c.Ptr(), t.B().Ptr());
                  },
                  NO_MODIFICATION_ALLOWED_ERR, "a b"},
        ChildCase{"insert into a text",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      TPtr<CText> text = t.Doc()->CreateTextNode("x");
                      return text->InsertBefore(t.Doc()->CreateTextNode("y").Ptr(), nullptr);
                  },
                  INVALID_ACCESS_ERR, "a b"},
        ChildCase{"replace a child",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      return t.Root()->ReplaceChild(t.Doc()->CreateElement("n").Ptr(), t.A().Ptr());
                  },
                  0, "n b"},
        ChildCase{"replace with a sibling moves it",
                  [](DomFixture& f, CDocument&) {
                      // The new child already sits under the same parent, so it leaves its old
                      // place first: "a b" loses a, b takes that place, and the result is "b" with
                      // no duplicate.
                      return self(f).Root()->ReplaceChild(self(f).B().Ptr(), self(f).A().Ptr());
                  },
                  0, "b"},
        ChildCase{"replace a null old child",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      // A null old child counts as not found even though the new child is valid;
                      // it is not treated as an append.
                      return t.Root()->ReplaceChild(t.Doc()->CreateElement("n").Ptr(), nullptr);
                  },
                  NOT_FOUND_ERR, "a b"},
        ChildCase{"replace a node that is no child",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      // Here b is a sibling of a, not its child, so being in the same tree is not
                      // enough.
                      return t.A()->ReplaceChild(t.Doc()->CreateElement("n").Ptr(), t.B().Ptr());
                  },
                  NOT_FOUND_ERR, "a b"},
        ChildCase{"replace with an ancestor",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      TPtr<CElement> c = t.Doc()->CreateElement("c");
                      t.A()->AppendChild(c.Ptr());
                      return t.A()->ReplaceChild(t.Root().Ptr(), c.Ptr());
                  },
                  HIERARCHY_REQUEST_ERR, "a b"},
        ChildCase{"replace with a node of another document",
                  [](DomFixture& f, CDocument& other) {
                      return self(f).Root()->ReplaceChild(other.CreateElement("n").Ptr(),
                                                          self(f).A().Ptr());
                  },
                  WRONG_DOCUMENT_ERR, "a b"},
        ChildCase{"replace in a read-only parent",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      t.Root()->ReadOnly(true);
                      return t.Root()->ReplaceChild(t.Doc()->CreateElement("n").Ptr(), t.A().Ptr());
                  },
                  NO_MODIFICATION_ALLOWED_ERR, "a b"},
        ChildCase{"remove a child",
                  [](DomFixture& f, CDocument&) {
                      return self(f).Root()->RemoveChild(self(f).A().Ptr());
                  },
                  0, "b"},
        ChildCase{
            "remove a node that is no child",
            [](DomFixture& f, CDocument&) { return self(f).A()->RemoveChild(self(f).B().Ptr()); },
            NOT_FOUND_ERR, "a b"},
        ChildCase{"remove null",
                  [](DomFixture& f, CDocument&) { return self(f).Root()->RemoveChild(nullptr); },
                  NOT_FOUND_ERR, "a b"},
        ChildCase{"remove from a read-only parent",
                  [](DomFixture& f, CDocument&) {
                      self(f).Root()->ReadOnly(true);
                      return self(f).Root()->RemoveChild(self(f).A().Ptr());
                  },
                  NO_MODIFICATION_ALLOWED_ERR, "a b"},
        ChildCase{"remove from a text",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      // The element a is no child of this text either, yet the code is
                      // INVALID_ACCESS_ERR and not NOT_FOUND_ERR: whether the kind offers the call
                      // is decided before the child is looked up.
                      return t.Doc()->CreateTextNode("x")->RemoveChild(t.A().Ptr());
                  },
                  INVALID_ACCESS_ERR, "a b"},
        ChildCase{"append a node of another document",
                  [](DomFixture& f, CDocument& other) {
                      return self(f).Root()->AppendChild(other.CreateElement("n").Ptr());
                  },
                  WRONG_DOCUMENT_ERR, "a b"},
        ChildCase{"append to a read-only parent",
                  [](DomFixture& f, CDocument&) {
                      auto& t = self(f);
                      t.Root()->ReadOnly(true);
                      return t.Root()->AppendChild(t.Doc()->CreateElement("n").Ptr());
                  },
                  NO_MODIFICATION_ALLOWED_ERR, "a b"},
        ChildCase{"append a sibling moves it to the end",
                  [](DomFixture& f, CDocument&) {
                      // Appending a node that is already a child moves it, so "a b" becomes "b a"
                      // and the number of children stays two.
                      return self(f).Root()->AppendChild(self(f).A().Ptr());
                  },
                  0, "b a"}));

TEST_F(NodeTree, SameOrNullNodesChangeNothingAndRecordNothing) {
    // Inserting a node before itself answers the node, whereas replacing it with itself, or
    // passing a null new child, answers null with code 0. A null result alone therefore does not
    // prove a refusal; the code has to be read too.
    EXPECT_EQ(root->InsertBefore(a.Ptr(), a.Ptr()), TPtr<CNode>(a.Ptr()));
    EXPECT_EQ(code(), 0u);
    EXPECT_FALSE(root->ReplaceChild(a.Ptr(), a.Ptr()));
    EXPECT_EQ(code(), 0u);
    EXPECT_FALSE(root->AppendChild(nullptr));
    EXPECT_FALSE(root->InsertBefore(nullptr, a.Ptr()));
    EXPECT_EQ(code(), 0u);
    EXPECT_EQ(children(root), "a b");
}

// Inserting a node under itself or under one of its descendants would make a cycle.
TEST_F(NodeTree, RefusesCycles) {
    TPtr<CElement> c = doc->CreateElement("c");
    a->AppendChild(c.Ptr());
    EXPECT_FALSE(root->AppendChild(root.Ptr()));
    EXPECT_EQ(code(), HIERARCHY_REQUEST_ERR);
    // The chain is root, a, c, so this ancestor is two levels up, which a check of the direct
    // parent alone would miss. The call before covers the node itself, the next one the direct
    // parent.
    EXPECT_FALSE(c->AppendChild(root.Ptr()));
    EXPECT_EQ(code(), HIERARCHY_REQUEST_ERR);
    EXPECT_FALSE(c->InsertBefore(a.Ptr(), nullptr));
    EXPECT_EQ(code(), HIERARCHY_REQUEST_ERR);
    // A fragment holding an ancestor of the parent is refused too.
    TPtr<CDocumentFragment> fragment = doc->CreateDocumentFragment();
    TPtr<CElement> top = doc->CreateElement("top");
    fragment->AppendChild(top.Ptr());
    TPtr<CElement> inner = doc->CreateElement("inner");
    top->AppendChild(inner.Ptr());
    // The chain is fragment, top, inner. Handing over the fragment's children would put top below
    // its own descendant inner, so the ancestors have to be checked for a fragment as well.
    EXPECT_FALSE(inner->AppendChild(fragment.Ptr()));
    EXPECT_EQ(code(), HIERARCHY_REQUEST_ERR);
    // After the refusals both child lists and the parent of c are unchanged, so none of the moved
    // nodes was detached before the check failed.
    EXPECT_EQ(children(root), "a b");
    EXPECT_EQ(children(a), "c");
    EXPECT_EQ(c->ParentPtr(), a.Ptr());
}

TEST_F(NodeTree, FragmentsHandOverTheirChildrenInOrder) {
    // Builds a new fragment per call because a fragment is empty once its children have been
    // handed over.
    auto filled = [&] {
        TPtr<CDocumentFragment> fragment = doc->CreateDocumentFragment();
        for (const char* name : {"x", "y", "z"})
            fragment->AppendChild(doc->CreateElement(name).Ptr());
        return fragment;
    };
    TPtr<CDocumentFragment> appended = filled();
    EXPECT_TRUE(root->AppendChild(appended.Ptr()));
    EXPECT_EQ(children(root), "a b x y z");
    EXPECT_FALSE(appended->HasChildNodes());
    TPtr<CDocumentFragment> inserted = filled();
    EXPECT_TRUE(root->InsertBefore(inserted.Ptr(), b.Ptr()));
    // The second group goes in front of b in its own order, and the first group stays behind b,
    // which gives "a x y z b x y z".
    EXPECT_EQ(children(root), "a x y z b x y z");
    // Walks the sibling links, so a link left from the fragment or a child still naming the
    // fragment as its parent would show up here.
    for (CNode* c = root->FirstChildPtr(); c; c = c->NextSiblingPtr())
        EXPECT_EQ(c->ParentPtr(), root.Ptr());
}

TEST_F(NodeTree, DocumentElementFollowsTheElementChildren) {
    EXPECT_EQ(doc->DocumentElement(), root);
    // A second element is accepted; the first stays the document element.
    TPtr<CElement> second = doc->CreateElement("second");
    EXPECT_TRUE(doc->AppendChild(second.Ptr()));
    EXPECT_EQ(doc->DocumentElement(), root);
    // Removing it leaves no pointer to the removed element behind.
    EXPECT_TRUE(doc->RemoveChild(root.Ptr()));
    // With the first element gone, the next element child of the document takes over the role,
    // here second.
    EXPECT_EQ(doc->DocumentElement(), second);
    EXPECT_TRUE(doc->RemoveChild(second.Ptr()));
    EXPECT_FALSE(doc->DocumentElement());
    // Drops the test's own references to the removed elements before a new one is added, so the
    // test no longer keeps alive an element the document might still point to.
    root = nullptr;
    second = nullptr;
    TPtr<CElement> next = doc->CreateElement("next");
    EXPECT_TRUE(doc->AppendChild(next.Ptr()));
    EXPECT_EQ(doc->DocumentElement(), next);
    TPtr<CElement> replacement = doc->CreateElement("replacement");
    EXPECT_TRUE(doc->ReplaceChild(replacement.Ptr(), next.Ptr()));
    EXPECT_EQ(doc->DocumentElement(), replacement);
    // Moved into another parent, it is no longer the document's element.
    TPtr<CDocumentFragment> fragment = doc->CreateDocumentFragment();
    // Appending takes the node out of its old parent first, so the document loses its element
    // without a RemoveChild call.
    EXPECT_TRUE(fragment->AppendChild(replacement.Ptr()));
    EXPECT_FALSE(doc->DocumentElement());
}

struct MemberCase {
    uint16_t type;
    const char* member;
    // The members answer with different types, such as an optional, a pointer or a bool, so each
    // lambda reduces its answer to one flag.
    std::function<bool(CNode&)> call;  // true when the call answered null or false
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.type << " " << c.member; }

class MemberTable : public DomFixture, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(MemberTable, RefusesMembersTheTypeLacks) {
    const MemberCase& c = GetParam();
    // For a document the fixture's own is used, since code() reports what that document recorded;
    // make would return a separate one with its own record.
    TPtr<CNode> node = c.type == DOCUMENT_NODE ? TPtr<CNode>(doc.Ptr()) : make(*doc, c.type);
    EXPECT_TRUE(c.call(*node)) << c.member;
    // The null or false answer is not proof by itself: false from HasChildNodes would also fit a
    // text that merely has no children. The code shows that the member was refused.
    EXPECT_EQ(code(), INVALID_ACCESS_ERR) << c.member;
}

// LastChild is refused on a document although root is its child, so null there does not mean an
// empty document. The nodes given to ReplaceChild on a comment are no children of it, and the code
// is still INVALID_ACCESS_ERR, not NOT_FOUND_ERR.
INSTANTIATE_TEST_SUITE_P(
    Refusals, MemberTable,
    ::testing::Values(
        MemberCase{ELEMENT_NODE, "NodeValue", [](CNode& n) { return !n.NodeValue(); }},
        MemberCase{ELEMENT_NODE, "NodeValue(set)", [](CNode& n) { return !n.NodeValue("x"); }},
        MemberCase{DOCUMENT_NODE, "ParentNode", [](CNode& n) { return !n.ParentNode(); }},
        MemberCase{DOCUMENT_NODE, "LastChild", [](CNode& n) { return !n.LastChild(); }},
        MemberCase{DOCUMENT_NODE, "PreviousSibling", [](CNode& n) { return !n.PreviousSibling(); }},
        MemberCase{DOCUMENT_NODE, "Attributes", [](CNode& n) { return !n.Attributes(); }},
        MemberCase{TEXT_NODE, "FirstChild", [](CNode& n) { return !n.FirstChild(); }},
        MemberCase{TEXT_NODE, "HasChildNodes", [](CNode& n) { return !n.HasChildNodes(); }},
        MemberCase{TEXT_NODE, "LastChild", [](CNode& n) { return !n.LastChild(); }},
        MemberCase{COMMENT_NODE, "ReplaceChild",
                   [](CNode& n) { return !n.ReplaceChild(new CText("x"), new CText("y")); }}));

TEST_F(NodeTree, ValuesAndLengths) {
    TPtr<CText> text = doc->CreateTextNode("abc");
    // Length counts the closing zero byte: "abc" gives 4, an empty value gives 1, and a node
    // without a value gives 0. Code that copies by this length relies on the difference.
    EXPECT_EQ(text->Length(), 4u);
    EXPECT_TRUE(text->NodeValue(""));
    EXPECT_EQ(text->NodeValue(), std::optional<std::string>(""));
    EXPECT_EQ(text->Length(), 1u);
    // A null value is kept apart from an empty one: it reads back as nullopt, not as "", and no
    // error is recorded.
    TPtr<CText> never = doc->CreateTextNode(nullptr);
    EXPECT_EQ(never->NodeValue(), std::nullopt);
    EXPECT_EQ(never->Length(), 0u);
    EXPECT_EQ(code(), 0u);
    // Bytes of any value pass through.
    EXPECT_TRUE(text->NodeValue("gr\xC3\xBC\xC3\x9F \xFF"));
    EXPECT_EQ(*text->NodeValue(), "gr\xC3\xBC\xC3\x9F \xFF");
}

TEST_F(NodeTree, NavigationAnswersInTreeOrder) {
    EXPECT_EQ(root->FirstChild(), TPtr<CNode>(a.Ptr()));
    EXPECT_EQ(root->LastChild(), TPtr<CNode>(b.Ptr()));
    EXPECT_EQ(a->NextSibling(), TPtr<CNode>(b.Ptr()));
    EXPECT_EQ(b->PreviousSibling(), TPtr<CNode>(a.Ptr()));
    EXPECT_FALSE(b->NextSibling());
    EXPECT_FALSE(root->NextSibling());
    EXPECT_EQ(a->ParentNode(), TPtr<CNode>(root.Ptr()));
    EXPECT_EQ(a->OwnerDocument(), doc);
    // A document names itself as its owner document, where the W3C DOM answers null.
    EXPECT_EQ(doc->OwnerDocument(), doc);
    TPtr<CNodeList> list = root->ChildNodes();
    ASSERT_EQ(list->Length(), 2u);
    EXPECT_EQ(list->ItemPtr(0), a.Ptr());
    // An attribute has neither parent nor siblings.
    root->SetAttribute("x", "1");
    // The second attribute gives x a neighbour in the attribute list, so the missing sibling below
    // does not come from x being the only one.
    root->SetAttribute("y", "2");
    TPtr<CAttr> x = root->GetAttributeNode("x");
    EXPECT_FALSE(x->ParentNode());
    EXPECT_FALSE(x->NextSibling());
    EXPECT_EQ(x->OwnerElement(), root);
    // On an element this answers the parent element; root's parent is the document, which is no
    // element, so root gets null.
    EXPECT_EQ(a->OwnerElementPtr(), root.Ptr());
    EXPECT_EQ(root->OwnerElementPtr(), nullptr);
}

TEST_F(NodeTree, OwnerDocumentsFollowInsertionAndRemoval) {
    TPtr<CElement> c = doc->CreateElement("c");
    a->AppendChild(c.Ptr());
    TPtr<CNode> removed = root->RemoveChild(a.Ptr());
    ASSERT_TRUE(removed);
    EXPECT_FALSE(a->OwnerDocument());
    // Removal clears the owner document for the whole subtree, so c loses it too although only a
    // was taken out.
    EXPECT_FALSE(c->OwnerDocument());
    EXPECT_EQ(a->OwnerElementPtr(), nullptr);
    // A node of no document keeps its own error record.
    EXPECT_FALSE(c->AppendChild(c.Ptr()));
    EXPECT_EQ(c->GetError()->Code(), HIERARCHY_REQUEST_ERR);
    // The refusal above was recorded on c itself, so the document's record stays at 0. For a
    // detached node the code has to be read from the node.
    EXPECT_EQ(code(), 0u);
    // Appended again, it and its subtree join the parent's document.
    EXPECT_TRUE(b->AppendChild(a.Ptr()));
    EXPECT_EQ(a->OwnerDocument(), doc);
    EXPECT_EQ(c->OwnerDocument(), doc);
    // A replaced node keeps its document.
    TPtr<CNode> old = b->ReplaceChild(doc->CreateElement("n").Ptr(), a.Ptr());
    // This differs from RemoveChild above, which left the removed node without a document.
    EXPECT_EQ(old->OwnerDocument(), doc);
}

TEST_F(NodeTree, NodesOutliveTheirDocument) {
    // Two nodes are held past the document: kept was part of the tree, while floating belonged to
    // the document without being inserted.
    TPtr<CElement> kept = a;
    TPtr<CElement> floating = doc->CreateElement("floating");
    root = nullptr;
    a = nullptr;
    b = nullptr;
    doc = nullptr;
    EXPECT_FALSE(kept->OwnerDocument());
    EXPECT_FALSE(floating->OwnerDocument());
    // Neither node has a document now, and that counts as a match, so the append is accepted and
    // not refused with WRONG_DOCUMENT_ERR.
    EXPECT_TRUE(kept->AppendChild(floating.Ptr()));
    EXPECT_TRUE(kept->SetAttribute("id", "x"));
    EXPECT_EQ(kept->GetError()->Code(), 0u);
}

// A document far deeper than a small stack allows one frame per level goes without recursion,
// attributes and text with it; an element held elsewhere keeps its subtree and loses its parent.
TEST_F(NodeTree, DeepDocumentsGoWithoutRecursion) {
    constexpr int32_t kDepth = 50000;
    TPtr<CElement> held;
    ASSERT_TRUE(tltest::OnSmallStack([&] {
        // Built from the bottom up: each new element takes the chain made so far as a child.
        TPtr<CElement> top;
        for (int32_t level = 1; level <= kDepth; ++level) {
            TPtr<CElement> element = doc->CreateElement("e");
            element->SetAttribute("n", "v");
            element->AppendChild(doc->CreateTextNode("t").Ptr());
            // The text goes in before the chain, which is why the held element later lists "#text
            // e".
            if (top) element->AppendChild(top.Ptr());
            // Level 1 is the deepest element, so level 25000 has 24999 elements below it and 25000
            // above it up to the top of the chain.
            if (level == kDepth / 2) held = element;
            top = element;
        }
        b->AppendChild(top.Ptr());
        // Released before the tree, so that apart from held no outside reference keeps the chain
        // alive and it goes together with the document, still on the small stack.
        top = nullptr;
        root = nullptr;
        a = nullptr;
        b = nullptr;
        doc = nullptr;
    }));
    // The elements above held are destroyed by now, so a parent pointer left in place would point
    // to freed memory.
    EXPECT_FALSE(held->ParentPtr());
    EXPECT_EQ(children(held.Ptr()), "#text e");
    EXPECT_EQ(held->GetAttribute("n"), "v");
    // Frees the lower half of the chain, again on the small stack, since this last release has the
    // same depth problem.
    ASSERT_TRUE(tltest::OnSmallStack([&] { held = nullptr; }));
}

TEST_F(NodeTree, DeepCloneCopiesTheSubtree) {
    // Made through the general constructor so that an element can carry a value. It has no
    // document until the append below brings it into the fixture's.
    TPtr<CNode> base = new CNode("base", "v", ELEMENT_NODE);
    root->AppendChild(base);
    base->AppendChild(doc->CreateElement("x").Ptr());
    base->AppendChild(doc->CreateTextNode("y").Ptr());
    TPtr<CNode> clone = base->CloneNode(true);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->NodeName(), "base");
    // Read through the pointer form, because NodeValue() is refused for elements, as the member
    // table shows.
    EXPECT_EQ(clone->NodeValuePtr(), std::string("v"));
    EXPECT_EQ(children(clone), "x #text");
    // The copy belongs to the same document as its source but stands outside the tree, without a
    // parent.
    EXPECT_EQ(clone->OwnerDocumentPtr(), doc.Ptr());
    EXPECT_EQ(clone->ParentPtr(), nullptr);
    EXPECT_EQ(children(base), "x #text");
    EXPECT_TRUE(clone->Equals(base, true));
    EXPECT_FALSE(base->CloneNode(false)->HasChildNodes());
}

TEST_F(NodeTree, EqualityComparesNamesValuesTypesAndSubtrees) {
    TPtr<CText> one = doc->CreateTextNode("v");
    EXPECT_TRUE(one->Equals(doc->CreateTextNode("v").Ptr(), false));
    EXPECT_FALSE(one->Equals(doc->CreateTextNode("w").Ptr(), false));
    EXPECT_FALSE(one->Equals(doc->CreateComment("v").Ptr(), false));
    EXPECT_FALSE(one->Equals(nullptr, false));
    TPtr<CElement> x = doc->CreateElement("x");
    TPtr<CElement> y = doc->CreateElement("x");
    x->AppendChild(doc->CreateElement("c").Ptr());
    y->AppendChild(doc->CreateElement("c").Ptr());
    EXPECT_TRUE(x->Equals(y.Ptr(), true));
    // The first children match, but the subtrees differ in size.
    y->FirstChildPtr()->AppendChild(doc->CreateTextNode("t").Ptr());
    // With false the children are not looked at, so the extra text below c changes the answer of
    // the deep comparison alone.
    EXPECT_TRUE(x->Equals(y.Ptr(), false));
    EXPECT_FALSE(x->Equals(y.Ptr(), true));
    // Elements compare their attributes too.
    TPtr<CElement> p = doc->CreateElement("p");
    TPtr<CElement> q = doc->CreateElement("p");
    p->SetAttribute("k", "1");
    EXPECT_FALSE(p->Equals(q.Ptr(), false));
    q->SetAttribute("k", "1");
    EXPECT_TRUE(p->Equals(q.Ptr(), false));
}

TEST(NodeNames, InvalidCharacters) {
    // The answer is true when a character does not fit, so false means the name is acceptable; the
    // colon passes because qualified names contain it.
    EXPECT_FALSE(CNode::invalidChar("aZ09-._:"));
    // An empty name holds no invalid character and passes here; malformedQName is the check that
    // refuses it.
    EXPECT_FALSE(CNode::invalidChar(""));
    EXPECT_TRUE(CNode::invalidChar("a b"));
    // Above ASCII, the characters the loader takes in names; bytes that are not UTF-8 are none.
    EXPECT_FALSE(CNode::invalidChar("\xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(CNode::invalidChar("\xFF\x80"));
    EXPECT_TRUE(CNode::invalidChar("a<b"));
}

TEST(NodeNames, MalformedQualifiedNames) {
    struct Case {
        const char* uri;
        const char* name;
        bool malformed;
    };
    // A name is malformed when the namespace is empty or null, the name is empty, it has more than
    // one colon, or the prefix xml comes with a namespace other than its own. A leading colon and
    // the prefix xmlns are accepted.
    const Case cases[] = {
        {"", "a", true},          {nullptr, "a", true},        {"urn:x", "", true},
        {"urn:x", "a:b:c", true}, {"urn:x", "xml:lang", true}, {kXmlNamespace, "xml:lang", false},
        {"urn:x", ":a", false},   {"urn:x", "xmlns:a", false}, {"urn:x", "p:a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CNode::malformedQName(c.uri, c.name), c.malformed) << c.name;
    }
}

TEST(NodeNames, NamespaceConstructorSplitsTheName) {
    TPtr<CNode> prefixed = new CNode("urn:x", "p:local", nullptr, ELEMENT_NODE);
    EXPECT_EQ(prefixed->NodeName(), "p:local");
    EXPECT_EQ(prefixed->Prefix(), std::optional<std::string>("p"));
    EXPECT_EQ(prefixed->LocalName(), "local");
    EXPECT_EQ(prefixed->NamespaceURI(), std::optional<std::string>("urn:x"));
    // A colon in first place does not split the name: there is no prefix, and the local name keeps
    // the colon.
    TPtr<CNode> plain = new CNode("urn:x", ":a", nullptr, ELEMENT_NODE);
    EXPECT_EQ(plain->Prefix(), std::nullopt);
    EXPECT_EQ(plain->LocalName(), ":a");
    // The constructor without a namespace leaves the URI unset, not empty, and uses the whole name
    // as local name.
    TPtr<CNode> none = new CNode("n", "v", TEXT_NODE);
    EXPECT_EQ(none->NamespaceURI(), std::nullopt);
    EXPECT_EQ(none->LocalName(), "n");
}

TEST(NodeNames, QualifiedNamesFromTheNamespaceList) {
    TPtr<CNamespace> namespaces = new CNamespace;
    namespaces->AddNamespace("p", "urn:p", false);
    // The namespace list reaches elements by way of the implementation and the document it
    // creates, which is how makeQName finds the prefix p for "urn:p".
    TPtr<CDOMImplementation> implementation = new CDOMImplementation(namespaces);
    TPtr<CDocument> doc = implementation->CreateDocument("", "", nullptr);
    TPtr<CElement> e = doc->CreateElement("e");
    EXPECT_EQ(e->makeQName("urn:p", "a"), "p:a");
    // An unknown or empty namespace is no error here: the name comes back without a prefix. An
    // empty name stays empty and does not become "p:".
    EXPECT_EQ(e->makeQName("urn:unknown", "a"), "a");
    EXPECT_EQ(e->makeQName("", "a"), "a");
    EXPECT_EQ(e->makeQName("urn:p", ""), "");
    // Without a namespace list there is no prefix to find.
    TPtr<CDocument> plain = new CDocument;
    EXPECT_EQ(plain->CreateElement("e")->makeQName("urn:p", "a"), "a");
}

TEST_F(NodeTree, TreeFormsThatWouldAddPlainTreeNodesAreRefused) {
    EXPECT_FALSE(a->insertLine("plain", 0));
    // This refusal is reported through Error() of the underlying list, not through the DOM code
    // that code() reads.
    EXPECT_EQ(a->Error(), errNotSupported);
    EXPECT_FALSE(a->Load("/nonexistent"));
    EXPECT_FALSE(a->HasChildNodes());
}

TEST_F(NodeTree, ARefusalIsClearedByTheNextOperation) {
    EXPECT_FALSE(a->AppendChild(root.Ptr()));
    EXPECT_EQ(code(), HIERARCHY_REQUEST_ERR);
    // The element a has no children, so null is the proper answer here and not a refusal; the
    // successful call resets the code left by the failed append.
    EXPECT_FALSE(a->FirstChild());
    EXPECT_EQ(code(), 0u);
}

}  // namespace
