/*
 * Checks how elements store attributes and how a document finds elements by id. The tests start
 * from a document whose root holds a and then b, and read the code of the last DOM call through
 * code(), which is 0 after a success. Ids behave as claims: setting a value that another element
 * in the tree holds is refused, but an element that joins the tree with a taken id waits in a
 * queue behind the holder. Leaving the tree withdraws the claims of the whole subtree, and the
 * next in the queue is found instead.
 */
#include "tests/support/domtest.h"

namespace {

using Attributes = DomFixture;
using IdDictionary = DomFixture;

// Three states are told apart. An attribute first set to "" reads as nullopt and does not count as
// present; one changed from "x" to "" reads as "" and does; one that was not set reads as "" as
// well.
TEST_F(Attributes, EmptyAbsentAndSetValuesReadBackDistinctly) {
    EXPECT_TRUE(a->SetAttribute("empty", ""));
    EXPECT_EQ(a->GetAttribute("empty"), std::nullopt);
    EXPECT_EQ(a->GetAttribute("absent"), std::optional<std::string>(""));
    EXPECT_TRUE(a->SetAttribute("v", "x"));
    EXPECT_TRUE(a->SetAttribute("v", ""));
    EXPECT_EQ(a->GetAttribute("v"), std::optional<std::string>(""));
    EXPECT_FALSE(a->HasAttribute("empty"));
    EXPECT_TRUE(a->HasAttribute("v"));
    EXPECT_FALSE(a->HasAttribute("absent"));
    // The pointer form separates the two cases that GetAttribute reports alike: "" for an emptied
    // attribute, null for an absent one.
    EXPECT_STREQ(a->GetAttributePtr("v"), "");
    EXPECT_EQ(a->GetAttributePtr("absent"), nullptr);
    // UTF-8 values pass through untouched.
    EXPECT_TRUE(a->SetAttribute("title", "\xE2\x82\xAC 5"));
    EXPECT_EQ(*a->GetAttribute("title"), "\xE2\x82\xAC 5");
}

TEST_F(Attributes, RefusalsOfSetAttribute) {
    EXPECT_FALSE(a->SetAttribute("bad name", "x"));
    EXPECT_EQ(code(), INVALID_CHARACTER_ERR);
    EXPECT_FALSE(a->SetAttribute("", "x"));
    EXPECT_EQ(code(), INVALID_CHARACTER_ERR);
    a->ReadOnly(true);
    EXPECT_FALSE(a->SetAttribute("v", "x"));
    EXPECT_EQ(code(), NO_MODIFICATION_ALLOWED_ERR);
    // None of the three refused calls left an attribute behind.
    EXPECT_EQ(a->AttributesPtr()->Length(), 0u);
}

TEST_F(Attributes, RemovingAttributes) {
    a->SetAttribute("v", "1");
    EXPECT_FALSE(a->RemoveAttribute("absent"));
    EXPECT_EQ(code(), NOT_FOUND_ERR);
    EXPECT_TRUE(a->RemoveAttribute("v"));
    // A success clears the NOT_FOUND_ERR of the call before it, so the code must be read right
    // after the call it belongs to.
    EXPECT_EQ(code(), 0u);
    EXPECT_FALSE(a->GetAttributeNode("v"));
    // RemoveAttributeNode takes away only that very node.
    a->SetAttribute("w", "1");
    // Same name and same document, but a different node: the comparison is by identity, not by
    // name.
    TPtr<CAttr> stranger = doc->CreateAttribute("w");
    EXPECT_FALSE(a->RemoveAttributeNode(stranger));
    EXPECT_EQ(code(), NOT_FOUND_ERR);
    TPtr<CAttr> w = a->GetAttributeNode("w");
    EXPECT_EQ(a->RemoveAttributeNode(w), w);
    // The removed node lives on through w, but no longer points to an owner.
    EXPECT_FALSE(w->OwnerElement());
    EXPECT_FALSE(a->RemoveAttributeNode(nullptr));
    EXPECT_EQ(code(), NOT_FOUND_ERR);
}

TEST_F(Attributes, SetAttributeNodeChecks) {
    TPtr<CAttr> attr = doc->CreateAttribute("k");
    attr->Value("v");
    // Returns the attribute it has stored, and null when it refuses.
    EXPECT_EQ(a->SetAttributeNode(attr), attr);
    EXPECT_EQ(attr->OwnerElement(), a);
    // Held by a, it cannot go to b as well.
    EXPECT_FALSE(b->SetAttributeNode(attr));
    EXPECT_EQ(code(), INUSE_ATTRIBUTE_ERR);
    TPtr<CDocument> other = new CDocument;
    EXPECT_FALSE(a->SetAttributeNode(other->CreateAttribute("k")));
    EXPECT_EQ(code(), WRONG_DOCUMENT_ERR);
    b->ReadOnly(true);
    EXPECT_FALSE(b->SetAttributeNode(doc->CreateAttribute("z")));
    EXPECT_EQ(code(), NO_MODIFICATION_ALLOWED_ERR);
    // Once removed from a, it may go to another element.
    a->RemoveAttribute("k");
    EXPECT_EQ(root->SetAttributeNode(attr), attr);
    EXPECT_EQ(*root->GetAttribute("k"), "v");
}

TEST_F(Attributes, NamespaceAttributes) {
    EXPECT_TRUE(a->SetAttributeNS("urn:x", "p:k", "1"));
    EXPECT_EQ(*a->GetAttributeNS("urn:x", "k"), "1");
    EXPECT_TRUE(a->HasAttributeNS("urn:x", "k"));
    EXPECT_EQ(*a->GetAttribute("p:k"), "1");
    // A new prefix renames the attribute in place.
    EXPECT_TRUE(a->SetAttributeNS("urn:x", "q:k", "2"));
    EXPECT_EQ(a->AttributesPtr()->Length(), 1u);
    EXPECT_EQ(*a->GetAttribute("q:k"), "2");
    EXPECT_EQ(a->GetAttributeNodeNS("urn:x", "k")->Prefix(), std::optional<std::string>("q"));
    // This refusal is recorded where code() finds it, unlike the bad character and the read-only
    // element in the next test, which have to be read from the element's Error().
    EXPECT_FALSE(a->SetAttributeNS("urn:x", "a:b:c", "1"));
    EXPECT_EQ(code(), NAMESPACE_ERR);
    EXPECT_TRUE(a->RemoveAttributeNS("urn:x", "k"));
    EXPECT_FALSE(a->HasAttributeNS("urn:x", "k"));
    EXPECT_FALSE(a->RemoveAttributeNS("urn:x", "k"));
}

// Name refusals of SetAttributeNS go to the element's own code, not to the DOM record.
TEST_F(Attributes, SetAttributeNSOnAReadOnlyElement) {
    a->ReadOnly(true);
    EXPECT_FALSE(a->SetAttributeNS("urn:x", "p:k", "1"));
    // The 0 is deliberate: a caller who looks at code() alone would miss this refusal.
    EXPECT_EQ(code(), 0u);
    EXPECT_EQ(a->Error(), NO_MODIFICATION_ALLOWED_ERR);
    EXPECT_FALSE(b->SetAttributeNS("urn:x", "p k", "1"));
    EXPECT_EQ(b->Error(), INVALID_CHARACTER_ERR);
}

TEST_F(Attributes, ElementsByTagName) {
    a->AppendChild(doc->CreateTextNode("t").Ptr());
    // Has the tag name of a but sits under b, so that the order of results and the search below
    // the first level are both tested.
    TPtr<CElement> c = doc->CreateElement("a");
    b->AppendChild(c.Ptr());
    TPtr<CNodeList> all = root->GetElementsByTagName("*");
    // The search includes the element it starts from, and the order is that of the document: root,
    // a, b, then c inside b. The text under a is not counted.
    ASSERT_EQ(all->Length(), 4u);
    EXPECT_EQ(all->ItemPtr(0), root.Ptr());
    EXPECT_EQ(all->ItemPtr(1), a.Ptr());
    EXPECT_EQ(all->ItemPtr(2), b.Ptr());
    EXPECT_EQ(all->ItemPtr(3), c.Ptr());
    TPtr<CNodeList> named = root->GetElementsByTagName("a");
    ASSERT_EQ(named->Length(), 2u);
    EXPECT_EQ(named->ItemPtr(1), c.Ptr());
    EXPECT_EQ(doc->GetElementsByTagName("b")->Length(), 1u);
    // Namespace-aware look-up.
    TPtr<CElement> ns = doc->CreateElementNS("urn:x", "p:item");
    c->AppendChild(ns.Ptr());
    EXPECT_EQ(root->GetElementsByTagNameNS("urn:x", "item")->Length(), 1u);
    EXPECT_EQ(root->GetElementsByTagNameNS("*", "item")->ItemPtr(0), ns.Ptr());
    // An empty namespace string gives no list at all, so the result must be tested before use; it
    // is not a list of length 0.
    EXPECT_FALSE(root->GetElementsByTagNameNS("", "item"));
}

TEST_F(Attributes, CloneCopiesAttributesAndChildren) {
    a->SetAttribute("k", "v");
    a->SetAttribute("e", "");
    a->AppendChild(doc->CreateTextNode("t").Ptr());
    TPtr<CElement> clone = tlCast<CElement>(a->CloneNode(true));
    ASSERT_TRUE(clone);
    EXPECT_EQ(*clone->GetAttribute("k"), "v");
    // The clone keeps the special state of an attribute first set to "": it reads as nullopt, as
    // on the original.
    EXPECT_EQ(clone->GetAttribute("e"), std::nullopt);
    EXPECT_EQ(clone->GetAttributeNode("k")->OwnerElement(), clone);
    EXPECT_EQ(children(clone), "#text");
    EXPECT_TRUE(clone->Equals(a.Ptr(), true));
    // The clone's attributes are its own.
    clone->SetAttribute("k", "w");
    EXPECT_EQ(*a->GetAttribute("k"), "v");
    // Attributes clone as specified; CDATA sections clone into text.
    EXPECT_TRUE(tlCast<CAttr>(a->GetAttributeNode("k")->CloneNode(false))->Specified());
    // The node type is not preserved for a section, so code that clones a tree cannot count on
    // finding CDATA in the copy.
    EXPECT_EQ(doc->CreateCDATASection("c")->CloneNode(false)->NodeType(), TEXT_NODE);
    EXPECT_EQ(doc->CreateComment("m")->CloneNode(false)->NodeType(), COMMENT_NODE);
}

TEST_F(Attributes, IsIdIgnoresCaseButOnlyIdCounts) {
    for (const char* name : {"id", "ID", "Id"}) EXPECT_TRUE(doc->CreateAttribute(name)->IsId());
    EXPECT_FALSE(doc->CreateAttribute("ident")->IsId());
    // IsId() says yes to "ID", but the dictionary takes in just the lower-case spelling.
    a->SetAttribute("ID", "upper");
    EXPECT_FALSE(doc->GetElementById("upper"));
}

TEST_F(IdDictionary, TheFirstElementKeepsItsId) {
    EXPECT_TRUE(a->SetAttribute("id", "x"));
    EXPECT_EQ(doc->GetElementById("x"), a);
    // A value another element holds is a refusal the caller can read.
    EXPECT_FALSE(b->SetAttribute("id", "x"));
    EXPECT_EQ(code(), INUSE_ATTRIBUTE_ERR);
    // The refused call leaves b without any id attribute, not with an empty one.
    EXPECT_FALSE(b->GetAttributeNode("id"));
    EXPECT_EQ(doc->GetElementById("x"), a);
    // The first argument is the id value itself, not the name of an attribute: b is found under
    // "y" afterwards.
    EXPECT_TRUE(b->SetIdAttribute("y", true));
    EXPECT_EQ(doc->GetElementById("y"), b);
}

TEST_F(IdDictionary, ChangedAndRemovedIdsFollow) {
    a->SetAttribute("id", "x");
    b->SetAttribute("id", "y");
    EXPECT_TRUE(a->SetAttribute("id", "z"));
    EXPECT_FALSE(doc->GetElementById("x"));
    EXPECT_EQ(doc->GetElementById("z"), a);
    // Changing to a value another element holds changes nothing.
    EXPECT_FALSE(a->SetAttribute("id", "y"));
    EXPECT_EQ(code(), INUSE_ATTRIBUTE_ERR);
    // A refused change keeps both the attribute and the entry: a stays "z" and b stays "y".
    EXPECT_EQ(*a->GetAttribute("id"), "z");
    EXPECT_EQ(doc->GetElementById("y"), b);
    // Through the attribute node as well.
    EXPECT_FALSE(a->GetAttributeNode("id")->Value("y"));
    EXPECT_TRUE(a->GetAttributeNode("id")->Value("w"));
    EXPECT_EQ(doc->GetElementById("w"), a);
    EXPECT_FALSE(doc->GetElementById("z"));
    EXPECT_TRUE(a->RemoveAttribute("id"));
    EXPECT_FALSE(doc->GetElementById("w"));
    // Removal by namespace, here with none, must withdraw the id just as removal by name does.
    EXPECT_TRUE(b->RemoveAttributeNS(nullptr, "id"));
    EXPECT_FALSE(doc->GetElementById("y"));
}

TEST_F(IdDictionary, SetAttributeNodeWithAHeldIdStoresNothing) {
    a->SetAttribute("id", "x");
    TPtr<CAttr> id = doc->CreateAttribute("id");
    // A loose attribute may carry a value that is taken. The conflict arises when it is attached
    // to an element, and then neither b nor the node is changed.
    id->Value("x");
    EXPECT_FALSE(b->SetAttributeNode(id));
    EXPECT_EQ(code(), INUSE_ATTRIBUTE_ERR);
    EXPECT_FALSE(b->HasAttribute("id"));
    EXPECT_FALSE(id->OwnerElement());
    EXPECT_EQ(doc->GetElementById("x"), a);
}

TEST_F(IdDictionary, ElementsLeavingTheDocumentTakeTheirIdsAlong) {
    TPtr<CElement> c = doc->CreateElement("c");
    c->SetAttribute("id", "deep");
    a->AppendChild(c.Ptr());
    a->SetAttribute("id", "top");
    // Takes out the whole subtree, so the id of c, one level further down, goes with that of a.
    root->RemoveChild(a.Ptr());
    EXPECT_FALSE(doc->GetElementById("top"));
    EXPECT_FALSE(doc->GetElementById("deep"));
    // While out of the document the value is free for others.
    b->SetAttribute("id", "top");
    // Joining with a taken id is not refused as SetAttribute would be: a comes in, "top" stays
    // with b, and "deep" is found again.
    root->AppendChild(a.Ptr());
    EXPECT_EQ(doc->GetElementById("deep"), c);
    EXPECT_EQ(doc->GetElementById("top"), b);
    // An element made without a document joins with its id.
    TPtr<CElement> loose = new CElement("loose");
    loose->SetAttribute("id", "loose");
    root->AppendChild(loose.Ptr());
    EXPECT_EQ(doc->GetElementById("loose"), loose);
}

// A replaced element keeps its document, but is out of the tree as a removed one is.
TEST_F(IdDictionary, AReplacedElementTakesItsIdsAlongAndBack) {
    TPtr<CElement> c = doc->CreateElement("c");
    c->SetAttribute("id", "deep");
    a->AppendChild(c.Ptr());
    a->SetAttribute("id", "top");
    TPtr<CElement> n = doc->CreateElement("n");
    n->SetAttribute("id", "new");
    ASSERT_EQ(root->ReplaceChild(n.Ptr(), a.Ptr()), a);
    // The owner document therefore does not tell whether an element is in the tree, and the
    // dictionary cannot go by it.
    EXPECT_EQ(a->OwnerDocument(), doc);
    EXPECT_FALSE(doc->GetElementById("top"));
    EXPECT_FALSE(doc->GetElementById("deep"));
    EXPECT_EQ(doc->GetElementById("new"), n);
    // While out of the tree the values are free for others, and its own changes wait.
    EXPECT_TRUE(b->SetAttribute("id", "top"));
    EXPECT_TRUE(c->SetAttribute("id", "later"));
    EXPECT_FALSE(doc->GetElementById("later"));
    // Back in the tree through ReplaceChild, as the new child, its ids enter again: behind an
    // element that took one meanwhile.
    ASSERT_EQ(root->ReplaceChild(a.Ptr(), n.Ptr()), n);
    EXPECT_FALSE(doc->GetElementById("new"));
    EXPECT_EQ(doc->GetElementById("later"), c);
    EXPECT_EQ(doc->GetElementById("top"), b);
    // a has kept its id attribute and waited behind b, so it is found as soon as b leaves.
    root->RemoveChild(b.Ptr());
    EXPECT_EQ(doc->GetElementById("top"), a);
    // A child put under the replaced element is out with it; one taken out of it comes back.
    a->RemoveChild(c.Ptr());
    n->AppendChild(c.Ptr());
    EXPECT_FALSE(doc->GetElementById("later"));
    // Moves c straight from the detached n into the tree; AppendChild takes it from its old
    // parent.
    root->AppendChild(c.Ptr());
    EXPECT_EQ(doc->GetElementById("later"), c);
    n->AppendChild(c.Ptr());
    EXPECT_FALSE(doc->GetElementById("later"));
    root->AppendChild(n.Ptr());
    EXPECT_EQ(doc->GetElementById("new"), n);
    EXPECT_EQ(doc->GetElementById("later"), c);
    // A replaced element that leaves the document and joins again counts its ids once.
    root->ReplaceChild(doc->CreateElement("m").Ptr(), n.Ptr());
    n->RemoveChild(c.Ptr());
    root->AppendChild(n.Ptr());
    root->RemoveChild(n.Ptr());
    // Had n been counted twice, once for each way back into the tree, one claim would outlive this
    // removal and n would still be found.
    EXPECT_FALSE(doc->GetElementById("new"));
}

TEST_F(IdDictionary, ClonesKeepTheAttributeButNotTheId) {
    a->SetAttribute("id", "x");
    // Cloning is a way to get a second element with the same id, which SetAttribute would refuse.
    TPtr<CNode> clone = a->CloneNode(false);
    root->AppendChild(clone);
    EXPECT_EQ(*tlCast<CElement>(clone)->GetAttribute("id"), "x");
    EXPECT_EQ(doc->GetElementById("x"), a);
    // Removing the clone's attribute leaves the original's id alone.
    tlCast<CElement>(clone)->RemoveAttribute("id");
    EXPECT_EQ(doc->GetElementById("x"), a);
}

TEST_F(IdDictionary, AClonesIdIsFoundOnceTheOriginalIsGone) {
    a->SetAttribute("id", "x");
    a->AppendChild(doc->CreateElement("c").Ptr());
    tlCast<CElement>(a->FirstChildPtr())->SetAttribute("id", "inner");
    TPtr<CElement> clone = tlCast<CElement>(a->CloneNode(true));
    root->AppendChild(clone.Ptr());
    EXPECT_EQ(doc->GetElementById("x"), a);
    root->RemoveChild(a.Ptr());
    EXPECT_EQ(doc->GetElementById("x"), clone);
    // The claims of descendants pass on too: "inner" now leads to the child of the clone.
    EXPECT_EQ(doc->GetElementById("inner").Ptr(), clone->FirstChildPtr());
    // Whoever holds an id, the claims queue in the order the elements joined.
    TPtr<CElement> second = tlCast<CElement>(clone->CloneNode(false));
    root->AppendChild(second.Ptr());
    // The original goes to the back of the queue when it joins again. The order is clone, second,
    // a, and the removals below bring them up one after the other.
    root->AppendChild(a.Ptr());
    root->RemoveChild(clone.Ptr());
    EXPECT_EQ(doc->GetElementById("x"), second);
    root->RemoveChild(second.Ptr());
    EXPECT_EQ(doc->GetElementById("x"), a);
    root->RemoveChild(a.Ptr());
    EXPECT_FALSE(doc->GetElementById("x"));
}

TEST_F(IdDictionary, AnElementBackInTheDocumentTakesItsIdWhenTheHolderLeaves) {
    a->SetAttribute("id", "x");
    root->RemoveChild(a.Ptr());
    b->SetAttribute("id", "x");
    root->AppendChild(a.Ptr());
    EXPECT_EQ(doc->GetElementById("x"), b);
    // A changed id gives up the claim on the old one.
    EXPECT_TRUE(a->SetAttribute("id", "y"));
    EXPECT_EQ(doc->GetElementById("y"), a);
    root->RemoveChild(b.Ptr());
    // Nobody is left for "x": b has gone, and a withdrew its waiting claim when it changed to "y".
    EXPECT_FALSE(doc->GetElementById("x"));
}

TEST_F(IdDictionary, ClonesCopyTagNameAttributesAndChildrenOnly) {
    TPtr<CElement> ns = doc->CreateElementNS("urn:n", "p:e");
    ASSERT_TRUE(ns);
    ASSERT_TRUE(ns->SetAttributeNS("urn:m", "q:k", "v"));
    TPtr<CElement> clone = tlCast<CElement>(ns->CloneNode(false));
    // The prefix survives as part of the name, but the namespace is not copied, so the clone's
    // attribute is looked up by its full name "q:k".
    EXPECT_EQ(clone->NodeName(), "p:e");
    EXPECT_EQ(clone->NamespaceURIPtr(), nullptr);
    TPtr<CAttr> attr = clone->GetAttributeNode("q:k");
    ASSERT_TRUE(attr);
    EXPECT_EQ(*attr->Value(), "v");
    EXPECT_EQ(attr->NamespaceURIPtr(), nullptr);
    // An attribute copied along with its element is not marked as specified, while one cloned by
    // itself, as below, is.
    EXPECT_FALSE(attr->Specified());
    TPtr<CAttr> attrClone = tlCast<CAttr>(ns->GetAttributeNodeNS("urn:m", "k")->CloneNode(false));
    EXPECT_EQ(attrClone->NodeName(), "q:k");
    EXPECT_EQ(attrClone->NamespaceURIPtr(), nullptr);
    EXPECT_TRUE(attrClone->Specified());
}

// Unsupported calls give false or null, so callers can test the result as for any other refusal.
// NOT_SUPPORTED_ERR is checked for three of them.
TEST_F(Attributes, UnsupportedMembersRefuseCleanly) {
    EXPECT_FALSE(a->SetAttributeNodeNS(doc->CreateAttribute("k")));
    EXPECT_EQ(code(), NOT_SUPPORTED_ERR);
    EXPECT_FALSE(a->SetIdAttributeNS("urn:x", "k", true));
    EXPECT_FALSE(a->SetIdAttributeNode(doc->CreateAttribute("k"), true));
    EXPECT_FALSE(doc->CreateNode(ENTITY_NODE, "e", ""));
    EXPECT_EQ(code(), NOT_SUPPORTED_ERR);
    TPtr<CText> text = doc->CreateTextNode(" ");
    // The answer is false even though the text is a single blank, so it cannot be used to detect
    // blanks.
    EXPECT_FALSE(text->IsElementContentWhitespace());
    EXPECT_FALSE(text->WholeText());
    EXPECT_FALSE(text->ReplaceWholeText("x"));
    EXPECT_EQ(code(), NOT_SUPPORTED_ERR);
}

}  // namespace
