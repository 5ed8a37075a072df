/*
 * Exercises the collections and tables around the node tree: node lists, attribute maps, the
 * namespace list, the id dictionary, the implementation object with its error record, and the
 * rules on which node type may hold which. Much of it is about ownership and error state: what
 * keeps a node alive, what an attribute's owner becomes after a move, and which object's record
 * receives a code. Maps and implementations have records apart from the document's, so the tests
 * read the one belonging to the object they called. Some tests run several threads against one
 * object and join them before checking the final state.
 */
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/dom/domtables.h"
#include "base/dom/namespace.h"
#include "tests/support/domtest.h"

namespace {

using NodeLists = DomFixture;
using NamedNodeMaps = DomFixture;

TEST_F(NodeLists, ChildNodesIsASnapshotThatKeepsItsNodes) {
    TPtr<CNodeList> list = root->ChildNodes();
    // A raw pointer remembers which node it was without adding a hold, so the list alone has to
    // keep the node alive.
    CElement* first = a.Ptr();
    root->RemoveChild(a.Ptr());
    // With the fixture's handle gone and the node out of the tree, the list's hold is what the
    // checks below depend on.
    a = nullptr;
    ASSERT_EQ(list->Length(), 2u);
    EXPECT_EQ(list->ItemPtr(0), first);
    EXPECT_EQ(list->Item(0)->NodeName(), "a");
    EXPECT_FALSE(list->Item(2));
    EXPECT_EQ(root->ChildNodes()->Length(), 1u);
}

TEST_F(NodeLists, BuiltFromPointerListsAndOtherNodeLists) {
    TPtr<CList> pointers = new CList;
    pointers->PtrInsert(b.Ptr(), atTail);
    pointers->PtrInsert(a.Ptr(), atTail);
    // The second b is deliberate: a node list keeps order and duplicates, so b, a, b stays three
    // items.
    pointers->PtrInsert(b.Ptr(), atTail);
    TPtr<CNodeList> list = new CNodeList(pointers.Ptr());
    ASSERT_EQ(list->Length(), 3u);
    EXPECT_EQ(list->ItemPtr(1), a.Ptr());
    TPtr<CNodeList> copy = new CNodeList(list);
    // The copy must have its own items and holds, since its source is released before it is read.
    list = nullptr;
    EXPECT_EQ(copy->Length(), 3u);
    EXPECT_EQ(copy->ItemPtr(2), b.Ptr());
}

// A script can hand a node's own child list here: it gives the children.
TEST_F(NodeLists, BuiltFromANodesChildListOrAnyList) {
    TPtr<CNodeList> list = new CNodeList(root.Ptr());
    ASSERT_EQ(list->Length(), 2u);
    EXPECT_EQ(list->ItemPtr(0), a.Ptr());
    EXPECT_EQ(list->ItemPtr(1), b.Ptr());
    // Items that hold no node are left out.
    TPtr<CList> mixed = new CList;
    // Three kinds of item without a node follow: a pointer to an object that is no node, a null
    // pointer and a bare CItem. Of the four items, a alone remains.
    TPtr<CList> notANode = new CList;
    mixed->PtrInsert(a.Ptr(), atTail);
    mixed->PtrInsert(notANode.Ptr(), atTail);
    mixed->PtrInsert(static_cast<void*>(nullptr), atTail);
    mixed->Insert(new CItem, atTail);
    list = new CNodeList(mixed.Ptr());
    ASSERT_EQ(list->Length(), 1u);
    EXPECT_EQ(list->ItemPtr(0), a.Ptr());
}

TEST_F(NamedNodeMaps, AnItemHandsOutItsNode) {
    TPtr<CNamedNodeMapItem> item = new CNamedNodeMapItem(a);
    EXPECT_EQ(item->GetNode(), TPtr<CNode>(a));
}

TEST_F(NamedNodeMaps, SettingANameThatIsThereReplacesIt) {
    TPtr<CNamedNodeMap> map = a->Attributes();
    for (const char* name : {"x", "y", "z"}) map->SetNamedItem(doc->CreateAttribute(name).Ptr());
    TPtr<CAttr> second = doc->CreateAttribute("x");
    TPtr<CNode> old = map->SetNamedItem(second.Ptr());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->NodeName(), "x");
    EXPECT_NE(old.Ptr(), second.Ptr());
    EXPECT_EQ(map->Length(), 3u);
    // The replacement goes to the tail and not into the old slot: x, y, z becomes y, z, x with the
    // length still 3.
    EXPECT_EQ(map->ItemPtr(2), second.Ptr());
    EXPECT_EQ(map->ItemPtr(0)->NodeName(), "y");
    EXPECT_FALSE(map->Item(3));
    // The replaced attribute no longer belongs to the element.
    EXPECT_FALSE(tlCast<CAttr>(old)->OwnerElement());
    // This works because the replacement cleared the old owner; an attribute still owned elsewhere
    // gets INUSE_ATTRIBUTE_ERR, as Refusals shows.
    b->Attributes()->SetNamedItem(old);
    EXPECT_EQ(b->Attributes()->GetError()->Code(), 0u);
    EXPECT_EQ(tlCast<CAttr>(old)->OwnerElement(), b);
}

TEST_F(NamedNodeMaps, Refusals) {
    TPtr<CNamedNodeMap> map = a->Attributes();
    TPtr<CAttr> owned = doc->CreateAttributeNS("urn:x", "p:k");
    // Giving the attribute to b first is what makes both setters on a's map refuse it.
    b->Attributes()->SetNamedItemNS(owned.Ptr());
    EXPECT_FALSE(map->SetNamedItem(owned.Ptr()));
    EXPECT_EQ(map->GetError()->Code(), INUSE_ATTRIBUTE_ERR);
    EXPECT_FALSE(map->SetNamedItemNS(owned.Ptr()));
    EXPECT_EQ(map->GetError()->Code(), INUSE_ATTRIBUTE_ERR);
    TPtr<CDocument> other = new CDocument;
    EXPECT_FALSE(map->SetNamedItem(other->CreateAttribute("k").Ptr()));
    EXPECT_EQ(map->GetError()->Code(), WRONG_DOCUMENT_ERR);
    // The node belongs to the right document, so the refusal is about its type: an attribute map
    // takes no element.
    EXPECT_FALSE(map->SetNamedItem(doc->CreateElement("e").Ptr()));
    EXPECT_EQ(map->GetError()->Code(), HIERARCHY_REQUEST_ERR);
    EXPECT_FALSE(map->RemoveNamedItem("absent"));
    EXPECT_EQ(map->GetError()->Code(), NOT_FOUND_ERR);
    EXPECT_FALSE(map->RemoveNamedItemNS("urn:x", "absent"));
    EXPECT_EQ(map->GetError()->Code(), NOT_FOUND_ERR);
    // The attribute is set before the map becomes read-only. Otherwise the removal below could
    // fail for a missing name and prove nothing about the flag.
    map->SetNamedItem(doc->CreateAttribute("k").Ptr());
    map->ReadOnly(true);
    EXPECT_FALSE(map->RemoveNamedItem("k"));
    EXPECT_EQ(map->GetError()->Code(), NO_MODIFICATION_ALLOWED_ERR);
    EXPECT_FALSE(map->SetNamedItem(doc->CreateAttribute("l").Ptr()));
    EXPECT_EQ(map->GetError()->Code(), NO_MODIFICATION_ALLOWED_ERR);
    // The map keeps its own record: the document's stays clear.
    EXPECT_EQ(code(), 0u);
}

TEST_F(NamedNodeMaps, NamespaceLookUps) {
    TPtr<CNamedNodeMap> map = a->Attributes();
    TPtr<CAttr> ns = doc->CreateAttributeNS("urn:x", "p:k");
    map->SetNamedItemNS(ns.Ptr());
    // Both attributes have the local name k, so a look-up must use the namespace to tell them
    // apart; a null namespace finds the plain one.
    map->SetNamedItem(doc->CreateAttribute("k").Ptr());
    EXPECT_EQ(map->GetNamedItemNS("urn:x", "k"), TPtr<CNode>(ns.Ptr()));
    EXPECT_EQ(map->GetNamedItemNS(nullptr, "k")->NodeName(), "k");
    EXPECT_EQ(map->GetNamedItem("p:k"), TPtr<CNode>(ns.Ptr()));
    EXPECT_FALSE(map->GetNamedItemNS("urn:y", "k"));
    // Replacing by namespace and local name, and removing that way.
    TPtr<CAttr> again = doc->CreateAttributeNS("urn:x", "q:k");
    // The prefix is no part of the key: q:k replaces p:k because the namespace and local name are
    // equal, and the length stays 2.
    EXPECT_EQ(map->SetNamedItemNS(again.Ptr()), TPtr<CNode>(ns.Ptr()));
    EXPECT_EQ(map->Length(), 2u);
    EXPECT_EQ(map->RemoveNamedItemNS("urn:x", "k"), TPtr<CNode>(again.Ptr()));
    EXPECT_EQ(map->Length(), 1u);
}

TEST_F(NamedNodeMaps, AMapOutlivingItsElement) {
    a->SetAttribute("k", "v");
    TPtr<CNamedNodeMap> map = a->Attributes();
    TPtr<CAttr> attr = a->GetAttributeNode("k");
    root->RemoveChild(a.Ptr());
    a = nullptr;
    // The map holds no live reference to its element; once the element is gone the owner reads as
    // null, not as a stale pointer.
    EXPECT_EQ(map->OwnerElement(), nullptr);
    EXPECT_FALSE(attr->OwnerElement());
    EXPECT_EQ(map->Length(), 1u);
    // The attribute left the document with its element.
    EXPECT_FALSE(attr->OwnerDocument());
    // An attribute without a document does not match b's document. SetAttributeNode reports this
    // in the document's record, not in the map's.
    EXPECT_FALSE(b->SetAttributeNode(attr));
    EXPECT_EQ(code(), WRONG_DOCUMENT_ERR);
}

TEST_F(NamedNodeMaps, ElementsWithoutAttributesReadOneEmptyMapThatStaysEmpty) {
    CNamedNodeMap* empty = a->AttributesPtr();
    ASSERT_TRUE(empty);
    // Both elements answer with the same map object, so anything written to it would show through
    // both.
    EXPECT_EQ(b->AttributesPtr(), empty);
    EXPECT_FALSE(empty->GetNamedItem("k"));
    EXPECT_FALSE(empty->GetNamedItemNS("urn:x", "k"));
    // Failed look-ups must leave no code behind, because the record is shared just as the map is.
    EXPECT_EQ(empty->GetError()->Code(), 0u);
    ASSERT_TRUE(a->SetAttribute("k", "v"));
    // Setting the first attribute has to give the element a map of its own before anything is
    // stored.
    EXPECT_NE(a->AttributesPtr(), empty);
    EXPECT_EQ(a->AttributesPtr()->OwnerElement(), a.Ptr());
    EXPECT_EQ(empty->Length(), 0u);
    TPtr<CNode> clone = b->CloneNode(false);
    EXPECT_EQ(clone->AttributesPtr()->Length(), 0u);
    EXPECT_TRUE(clone->Equals(b.Ptr(), false));
    EXPECT_FALSE(clone->Equals(a.Ptr(), false));
}

TEST_F(NamedNodeMaps, ThreadsMakingOneElementsMapGetTheSameMap) {
    std::vector<CNamedNodeMap*> seen(4);
    std::vector<std::thread> threads;
    // made is itself a reference, so the capture reaches the slot in seen and stays good after the
    // loop step ends. Each thread writes its own slot, and the vector must not be resized while
    // they run.
    for (CNamedNodeMap*& made : seen) threads.emplace_back([&] { made = b->ownAttributes(); });
    for (std::thread& t : threads) t.join();
    for (CNamedNodeMap* made : seen) EXPECT_EQ(made, seen[0]);
    EXPECT_EQ(b->AttributesPtr(), seen[0]);
    EXPECT_EQ(b->Attributes().Ptr(), seen[0]);
    // The map it hands out takes attributes for its element.
    b->Attributes()->SetNamedItem(doc->CreateAttribute("k").Ptr());
    // Guards against a shared map that lacks its owner: an attribute set through it must name b as
    // its element.
    EXPECT_EQ(b->GetAttributeNode("k")->OwnerElement(), b);
}

TEST(NamedNodeMapType, AnswersOnlyForItsOwnCode) {
    TPtr<CNamedNodeMap> map = new CNamedNodeMap;
    EXPECT_TRUE(map->Isa(iNamedNodeMap));
    EXPECT_TRUE(map->Isa(iAtom));
    EXPECT_FALSE(map->Isa(iList));
    EXPECT_EQ(map->Ima(), iNamedNodeMap);
    // Without an owner element any node of any document may be set.
    TPtr<CDocument> doc = new CDocument;
    // A null result means that nothing was replaced, not that the call failed; the code of 0 and
    // the new length tell the two apart.
    EXPECT_FALSE(map->SetNamedItem(doc->CreateAttribute("k").Ptr()));
    EXPECT_EQ(map->GetError()->Code(), 0u);
    EXPECT_EQ(map->Length(), 1u);
}

TEST(Namespaces, AddAndLookUp) {
    TPtr<CNamespace> list = new CNamespace;
    EXPECT_EQ(list->GetPrefix(kXmlNamespace), "xml");
    EXPECT_FALSE(list->AddNamespace("p", "", false));
    EXPECT_FALSE(list->AddNamespace("p", nullptr, false));
    EXPECT_TRUE(list->AddNamespace("p", "urn:p", false));
    // Adding a second prefix for a known URI succeeds, yet GetPrefix goes on answering p. Passing
    // true as the last argument, as below, makes the new prefix the answer.
    EXPECT_TRUE(list->AddNamespace("q", "urn:p", false));
    EXPECT_EQ(list->GetPrefix("urn:p"), "p");
    EXPECT_TRUE(list->AddNamespace("q", "urn:p", true));
    EXPECT_EQ(list->GetPrefix("urn:p"), "q");
    EXPECT_EQ(list->GetNamespaceURI("q"), "urn:p");
    EXPECT_EQ(list->GetNamespaceURI("absent"), "");
    EXPECT_EQ(list->GetNamespaceURI(""), "");
    // URIs are case-sensitive: these are two namespaces.
    EXPECT_TRUE(list->AddNamespace("u", "URN:P", false));
    EXPECT_EQ(list->GetPrefix("URN:P"), "u");
    EXPECT_EQ(list->GetPrefix("urn:p"), "q");
    EXPECT_EQ(list->Number(), 3);
    // A default namespace has an empty prefix.
    EXPECT_TRUE(list->AddNamespace(nullptr, "urn:default", false));
    EXPECT_EQ(list->GetPrefix("urn:default"), "");
    // The byte 0xFF cannot occur in UTF-8, so the URI is refused although the prefix is fine.
    EXPECT_FALSE(list->AddNamespace("p", "urn:\xFF", false));
}

TEST(IdDict, FirstRegistrationWins) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> first = doc->CreateElement("first");
    TPtr<CElement> second = doc->CreateElement("second");
    TPtr<CidDict> dict = new CidDict(32);
    EXPECT_TRUE(dict->InsertId("x", first));
    EXPECT_FALSE(dict->InsertId("x", second));
    EXPECT_FALSE(dict->InsertId("", second));
    EXPECT_EQ(dict->GetElementById("x"), first);
    EXPECT_FALSE(dict->GetElementById("X"));
    // Removal by id and element needs the element that holds the id. second was refused the id, so
    // the entry stays for RemoveId to find.
    EXPECT_FALSE(dict->RemoveIdOf("x", second.Ptr()));
    EXPECT_EQ(dict->RemoveId("x"), first);
    EXPECT_FALSE(dict->RemoveId("x"));
    EXPECT_FALSE(dict->GetElementById(nullptr));
}

TEST(IdDict, GrowsWithItsIds) {
    // Few buckets to start with: the ids must spread over more as they come, and every id
    // stays with its element through each growth.
    TPtr<CDocument> doc = new CDocument;
    TPtr<CidDict> dict = new CidDict(4);
    constexpr int32_t kIds = 1000;
    std::vector<TPtr<CElement>> elements;
    // The ids begin with bytes of 0x80 and above, which are negative where char is signed, so
    // hashing and comparing are tried on them too.
    auto id = [](int32_t i) { return "\xC3\xA9l\xC3\xA9ment-" + std::to_string(i); };
    for (int32_t i = 0; i < kIds; ++i) {
        elements.push_back(doc->CreateElement("e"));
        ASSERT_TRUE(dict->InsertId(id(i).c_str(), elements.back()));
    }
    // The division drops the remainder: 1000 / 200 is 5 and 1000 / 201 is 4, so the dictionary
    // must have grown from 4 to at least 201 buckets.
    EXPECT_LE(kIds / dict->Size(), 4);
    EXPECT_FALSE(dict->InsertId(id(7).c_str(), elements[0]));
    // Removing the even ids after the growth shows that unlinking one entry leaves its neighbours
    // reachable; the odd ids must still give their own elements.
    for (int32_t i = 0; i < kIds; i += 2) EXPECT_EQ(dict->RemoveId(id(i).c_str()), elements[i]);
    for (int32_t i = 0; i < kIds; ++i) {
        EXPECT_EQ(dict->GetElementById(id(i).c_str()), i % 2 ? elements[i] : TPtr<CElement>()) << i;
    }
}

TEST(IdDict, LookUpsFromOtherThreads) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CidDict> dict = doc->GetIdDict();
    TPtr<CElement> e = doc->CreateElement("e");
    std::atomic<bool> done{false};
    // The number found depends on timing, so it is not checked; the reader's job is to look up
    // while the other thread inserts and removes.
    std::atomic<int32_t> found{0};
    std::thread reader([&] {
        while (!done.load()) {
            if (dict->GetElementById("k7")) found.fetch_add(1);
        }
    });
    for (int32_t i = 0; i < 2000; ++i) {
        const std::string id = "k" + std::to_string(i % 50);
        dict->InsertId(id.c_str(), e);
        if (i % 3 == 0) dict->RemoveId(id.c_str());
    }
    done = true;
    reader.join();
    // The last step that touches k7 is i = 1957, since 1957 % 50 is 7. It inserts the id, and as
    // 1957 % 3 is 1 it does not remove it, so the id must be there.
    EXPECT_EQ(dict->GetElementById("k7"), e);
}

TEST(DOMImplementation, Features) {
    TPtr<CDOMImplementation> impl = new CDOMImplementation;
    struct Case {
        const char* feature;
        const char* version;
        bool has;
    };
    // Blanks around a version are ignored, "2" is accepted for MouseEvents, and a null or empty
    // version gives true even for a made-up feature name.
    const Case cases[] = {{"core", " 2.0 ", true},  {"XML", "2.0", false},
                          {"xml", "1.0", true},     {"MutationEvents", "3.0", true},
                          {"anything", "", true},   {"anything", nullptr, true},
                          {"Events", "3.0", false}, {"MouseEvents", "2", true}};
    for (const Case& c : cases)
        EXPECT_EQ(impl->HasFeature(c.feature, c.version), c.has) << c.feature;
    // A name far longer than the known ones must simply be answered with false.
    EXPECT_FALSE(impl->HasFeature(std::string(200, 'x').c_str(), "1.0"));
}

TEST(DOMImplementation, NamespaceListAndTheDocumentsImplementation) {
    TPtr<CDOMImplementation> impl = new CDOMImplementation;
    EXPECT_FALSE(impl->GetNamespace());
    TPtr<CNamespace> names = new CNamespace;
    impl->SetNamespace(names);
    EXPECT_EQ(impl->GetNamespace(), names);
    TPtr<CDocument> doc = new CDocument;
    doc->Implementation(impl);
    EXPECT_EQ(doc->Implementation(), impl);
    // Without one, the document makes a new one on the next request.
    doc->Implementation(TPtr<CDOMImplementation>());
    TPtr<CDOMImplementation> made = doc->Implementation();
    ASSERT_TRUE(made);
    // Comparing with the earlier implementation shows that the document did not fall back on it;
    // the new one starts without a namespace list.
    EXPECT_NE(made, impl);
    EXPECT_FALSE(made->GetNamespace());
}

// A caller's message may be freed as soon as the call returns (a script's text): the records
// keep their own copies, and a message read on another thread stays whole while it changes.
TEST(ErrorRecords, KeepTheirOwnCopyOfTheMessage) {
    TPtr<CDOMImplementation> impl = new CDOMImplementation;
    TPtr<CNamedNodeMap> map = new CNamedNodeMap;
    auto message = std::make_unique<char[]>(8);
    std::strcpy(message.get(), "gone");
    impl->setError(INDEX_SIZE_ERR, message.get(), 70);
    map->setError(NOT_FOUND_ERR, message.get(), 3);
    // The buffer is freed before either record is read, so a record that kept the pointer would
    // read released memory.
    message.reset();
    EXPECT_EQ(impl->GetError()->Message(), "gone");
    EXPECT_EQ(impl->GetError()->Line(), 70u);
    EXPECT_EQ(map->GetError()->Message(), "gone");
    impl->clearError();
    EXPECT_EQ(impl->GetError()->Message(), "");
    EXPECT_EQ(impl->GetError()->Code(), 0u);

    TPtr<CDOMException> record = new CDOMException;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        while (!done) {
            // Message() is taken as a whole string. While the other thread sets and clears, the
            // reader may see an empty text or either word, but no mixture of them.
            const std::string text = record->Message();
            EXPECT_TRUE(text.empty() || text == "first" || text == "second") << text;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string text = i % 2 ? "first" : "second";
        record->Set(WRONG_DOCUMENT_ERR, text.c_str(), 1);
        record->Clear();
    }
    done = true;
    reader.join();
}

TEST(DOMImplementation, CreateDocumentAndDocumentType) {
    TPtr<CDOMImplementation> impl = new CDOMImplementation;
    TPtr<CDocumentType> type = impl->CreateDocumentType("html", "-//pub", "sys");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->Name(), "html");
    EXPECT_EQ(type->NodeType(), DOCUMENT_TYPE_NODE);
    // An empty qualified name is no error: the document gets its type and implementation but no
    // document element.
    TPtr<CDocument> bare = impl->CreateDocument("urn:x", "", type);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->DocumentElement());
    EXPECT_EQ(bare->DocType(), type);
    EXPECT_EQ(bare->Implementation(), impl);
    EXPECT_EQ(impl->GetError()->Code(), 0u);
    TPtr<CDocument> full = impl->CreateDocument("urn:x", "p:top", nullptr);
    ASSERT_TRUE(full->DocumentElement());
    EXPECT_EQ(full->DocumentElement()->NodeName(), "p:top");
    EXPECT_EQ(full->DocumentElement()->NamespaceURI(), std::optional<std::string>("urn:x"));
    // A second colon breaks the prefix:local form and is a namespace fault, while the blank in the
    // next name is an invalid character.
    EXPECT_FALSE(impl->CreateDocument("urn:x", "a:b:c", nullptr));
    EXPECT_EQ(impl->GetError()->Code(), NAMESPACE_ERR);
    EXPECT_FALSE(impl->CreateDocument("urn:x", "a b", nullptr));
    EXPECT_EQ(impl->GetError()->Code(), INVALID_CHARACTER_ERR);
    EXPECT_FALSE(impl->CreateDocumentType("a b", "", ""));
    EXPECT_EQ(impl->GetError()->Code(), INVALID_CHARACTER_ERR);
    EXPECT_FALSE(impl->CreateDocumentType("a:b:c", "", ""));
    EXPECT_EQ(impl->GetError()->Code(), NAMESPACE_ERR);
    // The record keeps its code until it is cleared.
    EXPECT_TRUE(impl->CreateDocumentType("ok", "", ""));
    EXPECT_EQ(impl->GetError()->Code(), NAMESPACE_ERR);
    impl->clearError();
    EXPECT_EQ(impl->GetError()->Code(), 0u);
}

TEST(DocumentCreation, NamesAreChecked) {
    TPtr<CDocument> doc = new CDocument;
    EXPECT_FALSE(doc->CreateElement("a b"));
    // The two records differ here: a bad character shows in Error() and leaves GetError() at 0,
    // while the namespace faults below reach GetError().
    EXPECT_EQ(doc->Error(), INVALID_CHARACTER_ERR);
    EXPECT_EQ(doc->GetError()->Code(), 0u);
    // A prefix needs a namespace, so an empty URI with p: is refused; the xml prefix below is
    // refused for any URI but its own, here urn:x.
    EXPECT_FALSE(doc->CreateElementNS("", "p:a"));
    EXPECT_EQ(doc->GetError()->Code(), NAMESPACE_ERR);
    EXPECT_FALSE(doc->CreateAttributeNS("urn:x", "xml:a"));
    EXPECT_EQ(doc->GetError()->Code(), NAMESPACE_ERR);
    EXPECT_FALSE(doc->CreateProcessingInstruction("bad target", "d"));
    TPtr<CAttr> attr = doc->CreateAttributeNS("urn:x", "p:a");
    EXPECT_EQ(attr->LocalName(), "a");
    EXPECT_EQ(attr->Prefix(), std::optional<std::string>("p"));
    for (uint16_t type :
         {ELEMENT_NODE, ATTRIBUTE_NODE, TEXT_NODE, CDATA_SECTION_NODE, ENTITY_REFERENCE_NODE,
          PROCESSING_INSTRUCTION_NODE, COMMENT_NODE, DOCUMENT_FRAGMENT_NODE}) {
        TPtr<CNode> node = doc->CreateNode(type, "n", "");
        ASSERT_TRUE(node) << type;
        EXPECT_EQ(node->NodeType(), type);
        EXPECT_EQ(node->OwnerDocumentPtr(), doc.Ptr());
    }
    // A document cannot be made as a node of another document, and an unknown type gives null too.
    EXPECT_FALSE(doc->CreateNode(DOCUMENT_NODE, "n", ""));
    EXPECT_FALSE(doc->CreateNode(99, "n", ""));
}

TEST(RuleTables, TextFormAndCounts) {
    TPtr<CdomRelations> relations = new CdomRelations;
    EXPECT_EQ(relations->Number(), 12);
    // The row is for type 9, DOCUMENT_NODE. In "*1:01" the number after the star is the maximum
    // and 01 is the child type, ELEMENT_NODE; once one is counted, the count stands before the
    // star, as in "1*1:01".
    EXPECT_EQ(relations->StrItem(9), "|09|*1:01|*:07|*:08|*1:10");
    EXPECT_TRUE(relations->TestRelation(DOCUMENT_NODE, ELEMENT_NODE));
    EXPECT_FALSE(relations->TestRelation(DOCUMENT_NODE, TEXT_NODE));
    EXPECT_FALSE(relations->TestRelation(99, TEXT_NODE));
    // Counting up to the maximum of one element per document.
    EXPECT_TRUE(relations->SetRelation(DOCUMENT_NODE, ELEMENT_NODE));
    EXPECT_EQ(relations->StrItem(9), "|09|1*1:01|*:07|*:08|*1:10");
    EXPECT_FALSE(relations->TestRelation(DOCUMENT_NODE, ELEMENT_NODE));
    // SetRelation refuses to count past the maximum, and InitRelations then puts the counts back
    // so an element fits again.
    EXPECT_FALSE(relations->SetRelation(DOCUMENT_NODE, ELEMENT_NODE));
    relations->InitRelations();
    EXPECT_TRUE(relations->TestRelation(DOCUMENT_NODE, ELEMENT_NODE));
    CdomMethods& methods = CdomMethods::Get();
    EXPECT_EQ(methods.Number(), 13);
    EXPECT_TRUE(methods.TestMethod(ELEMENT_NODE, mbrAppendChild));
    EXPECT_FALSE(methods.TestMethod(ELEMENT_NODE, mbrNodeValue));
    // Types outside the table must answer false and not index past its end.
    EXPECT_FALSE(methods.TestMethod(99, mbrCloneNode));
    EXPECT_FALSE(methods.TestMethod(200, 1));
}

TEST(RuleTables, ADocumentWithACountedRuleRefusesASecondElement) {
    TPtr<CDocument> doc = new CDocument;
    // This uses up the single element allowed without adding one, so the append is refused by the
    // count although the document is still empty.
    doc->SetRelation(DOCUMENT_NODE, ELEMENT_NODE);
    EXPECT_FALSE(doc->AppendChild(doc->CreateElement("e").Ptr()));
    EXPECT_EQ(doc->GetError()->Code(), HIERARCHY_REQUEST_ERR);
}

}  // namespace
