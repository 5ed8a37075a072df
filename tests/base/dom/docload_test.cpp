#include <expat.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/comm/comm.h"
#include "base/core/args.h"
#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"
#include "base/dom/nodelist.h"
#include "tests/support/docio.h"

namespace {

namespace fs = std::filesystem;
using namespace docio;

const fs::path kCorpus = fs::path(TL_TEST_DATA) / "xml";

uint32_t parseCode(XML_Error error) { return uint32_t(error) + kParseErrorBase; }

// A document whose implementation keeps a namespace list, so names take the list's prefixes.
TPtr<CDocument> documentWithNamespaces() {
    TPtr<CDOMImplementation> impl = new CDOMImplementation(new CNamespace);
    return impl->CreateDocument(nullptr, nullptr, nullptr);
}

// ---- the corpus: loaded, saved and loaded again gives the same tree ----

struct RoundTrip {
    const char* file;
    bool namespaceList;
};

class Corpus : public ::testing::TestWithParam<RoundTrip> {
protected:
    TPtr<CDocument> fresh() const {
        return GetParam().namespaceList ? documentWithNamespaces() : TPtr<CDocument>(new CDocument);
    }
};

TEST_P(Corpus, SavedDocumentsLoadBackAsTheSameTree) {
    TPtr<CDocument> first = fresh();
    ASSERT_TRUE(first->Load((kCorpus / GetParam().file).c_str())) << first->Error();
    const std::string tree = dump(first);
    ASSERT_NE(tree.find("\n  1 "), std::string::npos) << "the element has no element children";

    // Through each of the three sinks and back through the matching load.
    TPtr<CBlock> block = new CBlock;
    ASSERT_TRUE(first->SaveEx(block)) << first->Error();
    TPtr<CDocument> fromBlock = fresh();
    ASSERT_TRUE(fromBlock->LoadEx(block)) << fromBlock->GetError()->Message() << "\n"
                                          << block->ToString();
    EXPECT_EQ(dump(fromBlock), tree);

    TPtr<CStrList> list = new CStrList;
    ASSERT_TRUE(first->SaveEx(list));
    TPtr<CDocument> fromList = fresh();
    ASSERT_TRUE(fromList->LoadEx(list)) << fromList->GetError()->Message();
    EXPECT_EQ(dump(fromList), tree);

    TempDir dir;
    ASSERT_TRUE(first->Save((dir / "saved.xml").c_str()));
    TPtr<CDocument> fromFile = fresh();
    ASSERT_TRUE(fromFile->Load((dir / "saved.xml").c_str())) << fromFile->GetError()->Message();
    EXPECT_EQ(dump(fromFile), tree);

    // Saving again writes the same bytes.
    EXPECT_EQ(saved(*fromBlock), block->ToString());
}

INSTANTIATE_TEST_SUITE_P(
    Files, Corpus,
    ::testing::Values(RoundTrip{"basic.xml", false}, RoundTrip{"namespaces.xml", false},
                      RoundTrip{"namespaces.xml", true}, RoundTrip{"entities.xml", false},
                      RoundTrip{"cdata.xml", false}, RoundTrip{"comments_pi.xml", false},
                      RoundTrip{"utf8.xml", false}),
    [](const auto& info) {
        std::string name = fs::path(info.param.file).stem().string();
        if (info.param.namespaceList) name += "_with_namespace_list";
        return name;
    });

// What the corpus holds arrives in the tree as XML means it.
TEST(CorpusContent, EntitiesSectionsAndNamespacesAreResolved) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->Load((kCorpus / "entities.xml").c_str()));
    const std::string entities = dump(doc);
    EXPECT_NE(entities.find("[Tolvane & Sons says Hello, World]"), std::string::npos);
    EXPECT_NE(entities.find("[Numeric: ABC caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80]"),
              std::string::npos);
    EXPECT_NE(entities.find("[Already text: &lt; and &#65; stay as written]"), std::string::npos);
    EXPECT_EQ(doc->DocumentElement()->GetAttribute("breaks"), "one\ntwo\tthree\rfour");

    doc = new CDocument;
    ASSERT_TRUE(doc->Load((kCorpus / "cdata.xml").c_str()));
    const std::string sections = dump(doc);
    EXPECT_NE(sections.find("[if (a < b && c > d) { x = \"]]\" + ']'; }]"), std::string::npos);
    EXPECT_NE(sections.find("[before <inside> after]"), std::string::npos);
    EXPECT_NE(sections.find("[one]]>two]"), std::string::npos);

    doc = new CDocument;
    ASSERT_TRUE(doc->Load((kCorpus / "namespaces.xml").c_str()));
    const std::string names = dump(doc);
    EXPECT_NE(names.find("1 a:item {urn:alpha}"), std::string::npos);
    EXPECT_NE(names.find("2 b:ref {urn:beta}"), std::string::npos);
    EXPECT_NE(names.find("1 a:inner {urn:rebound}"), std::string::npos);
    EXPECT_NE(names.find(" 1 none\n"), std::string::npos);
    EXPECT_NE(names.find("2 xml:lang {" + std::string(kXmlNamespace) + "} [en]"),
              std::string::npos);
}

TEST(CorpusContent, ANamespaceListGivesItsOwnPrefixes) {
    TPtr<CDocument> doc = documentWithNamespaces();
    doc->Implementation()->Namespaces()->AddNamespace("mine", "urn:alpha", false);
    ASSERT_TRUE(
        doc->LoadEx(blockOf("<r xmlns:a='urn:alpha' xmlns:n='urn:new'>"
                            "<a:x a:at='1'/><n:y/></r>")));
    const std::string tree = dump(doc);
    EXPECT_NE(tree.find("1 mine:x {urn:alpha}"), std::string::npos) << tree;
    EXPECT_NE(tree.find("2 mine:at {urn:alpha} [1]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("1 n:y {urn:new}"), std::string::npos) << tree;
    // The new declaration joined the list.
    EXPECT_EQ(doc->Implementation()->Namespaces()->GetPrefix("urn:new"), "n");
    TPtr<CDocument> again = documentWithNamespaces();
    ASSERT_TRUE(again->LoadEx(blockOf(saved(*doc))));
    EXPECT_EQ(dump(again), tree);
}

// ---- the tree the loader builds ----

TEST(Loading, BlankTextsAreDroppedUnlessPreserved) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<a> <b/> </a>")));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n    1 b\n");

    doc = new CDocument;
    doc->PreserveWhiteSpace(true);
    ASSERT_TRUE(doc->LoadEx(blockOf("<a> <b/> </a>")));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n    3 #text [ ]\n    1 b\n    3 #text [ ]\n");
}

// A text is blank by all its pieces together: the parser hands over a line break, a character
// reference, an entity or a section as pieces of their own.
TEST(Loading, ATextOfBlankAndOtherPiecesIsKeptWhole) {
    const struct {
        const char* markup;
        const char* tree;
    } cases[] = {
        {"<a>\n  \n\t<b/>\n</a>", "9 #document\n  1 a\n    1 b\n"},
        {"<a>&#32;&#10;&#9;</a>", "9 #document\n  1 a\n"},
        {"<a>\n  x</a>", "9 #document\n  1 a\n    3 #text [\n  x]\n"},
        {"<a>x\n  </a>", "9 #document\n  1 a\n    3 #text [x\n  ]\n"},
        {"<a> &amp; </a>", "9 #document\n  1 a\n    3 #text [ & ]\n"},
        {"<a> &#120; </a>", "9 #document\n  1 a\n    3 #text [ x ]\n"},
        {"<a> <![CDATA[ ]]> </a>", "9 #document\n  1 a\n"},
        {"<a> <![CDATA[ ]]></a>", "9 #document\n  1 a\n"},
        {"<a> <![CDATA[ ]]> x</a>", "9 #document\n  1 a\n    3 #text [   x]\n"},
        {"<a> <b/>y <c/> </a>",
         "9 #document\n  1 a\n    1 b\n    3 #text [y ]\n    1 c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        TPtr<CDocument> doc = new CDocument;
        ASSERT_TRUE(doc->LoadEx(blockOf(c.markup)));
        EXPECT_EQ(dump(doc), c.tree);
    }
}

TEST(Loading, SectionsJoinTheTextAroundThem) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<a><![CDATA[x]]>y</a>")));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n    3 #text [xy]\n");
}

TEST(Loading, TrailingTextWithoutAnEndIsIgnored) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<a>b</a> trailing text")));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n    3 #text [b]\n");
}

TEST(Loading, TwoLoadsAddToTheDocument) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CBlock> block = blockOf("<a/>");
    ASSERT_TRUE(doc->LoadEx(block));
    CElement* first = doc->DocumentElementPtr();
    ASSERT_TRUE(doc->LoadEx(block));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n  1 a\n");
    EXPECT_EQ(doc->DocumentElementPtr(), first);
}

TEST(Loading, LongCommentsAreKeptWhole) {
    const std::string comment(300, 'c');
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<a><!--" + comment + "--></a>")));
    EXPECT_EQ(doc->DocumentElementPtr()->FirstChildPtr()->NodeValuePtr(), comment);
}

TEST(Loading, EveryNodeIsCleanAndEventsWaitTillTheEnd) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<?p d?><a x='1'><!--c--><b y='2'>t</b><?q e?>u</a>")));
    EXPECT_FALSE(doc->IsDirty(depthDeep));
    EXPECT_FALSE(doc->DocumentElementPtr()->GetAttributeNode("x")->IsDirty());
    EXPECT_FALSE(doc->DocumentElementPtr()->AttributesPtr()->IsDirty());
    CNode* b = doc->DocumentElementPtr()->FirstChildPtr()->NextSiblingPtr();
    EXPECT_FALSE(static_cast<CElement*>(b)->GetAttributeNode("y")->IsDirty());
    EXPECT_FALSE(doc->Loading());
    // A load that fails part way leaves what it built clean too, the elements still open.
    TPtr<CDocument> broken = new CDocument;
    EXPECT_FALSE(broken->LoadEx(blockOf("<a x='1'><b>t</b><c>")));
    EXPECT_FALSE(broken->IsDirty(depthDeep));
}

TEST(Loading, IdsAreRegisteredAndASecondHolderIsLeftWithout) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<a><b id='x' n='1'/><c id='x' n='2'/></a>")));
    TPtr<CElement> holder = doc->GetElementById("x");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->TagName(), "b");
    EXPECT_EQ(doc->Error(), 0u);
    EXPECT_EQ(doc->GetError()->Code(), 0u);
}

// Reading attributes writes nothing into the document: threads reading one element at once each
// get their own attribute's value.
TEST(Loading, ThreadsReadOneElementsAttributesAtOnce) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<a p='0' q='1' r='2' s='3'/>")));
    CElement* a = doc->DocumentElementPtr();
    const char* names[] = {"p", "q", "r", "s"};
    std::vector<std::thread> threads;
    std::vector<int32_t> wrong(4, 0);
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int32_t n = 0; n < 2000; ++n) {
                const char* value = a->GetAttributePtr(names[t]);
                if (!value || value[0] != char('0' + t)) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int32_t>(4, 0));
}

// Loaded nodes are carved from blocks that the document does not own: each must stay whole
// for as long as anything holds it, wherever the document and the other nodes went.
TEST(LoadedNodes, OutliveTheirDocumentAndAreReleasedOnAnyThread) {
    std::string text = "<a>";
    for (int32_t n = 0; n < 4000; ++n) {
        text += "<b k='value number " + std::to_string(n) + "' id='i" + std::to_string(n) +
                "'>text of " + std::to_string(n) + "<!--c--></b>";
    }
    text += "</a>";
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf(text)));
    std::vector<TPtr<CNode>> kept;
    for (CNode* b = doc->DocumentElementPtr()->FirstChildPtr(); b; b = b->NextSiblingPtr()) {
        kept.push_back(b);
    }
    ASSERT_EQ(kept.size(), 4000u);
    TPtr<CNode> lastText = kept.back()->FirstChildPtr();
    TPtr<CNamedNodeMap> lastMap = kept.back()->Attributes();
    doc = nullptr;
    // Four threads let go of the elements, each of its own share, at once.
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&kept, t] {
            for (size_t i = t; i + 1 < kept.size(); i += 4) kept[i] = nullptr;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::string(lastText->NodeValuePtr()), "text of 3999");
    EXPECT_EQ(lastText->OwnerDocumentPtr(), nullptr);
    kept.clear();
    // The map outlived its element: its attributes are still there and may join another
    // element, staying in the old map too.
    ASSERT_EQ(lastMap->Length(), 2u);
    EXPECT_EQ(lastMap->ItemPtr(0)->OwnerElementPtr(), nullptr);
    TPtr<CNode> k = lastMap->GetNamedItem("k");
    ASSERT_TRUE(k);
    TPtr<CElement> other = new CElement("other");
    other->SetAttribute("first", "1");
    EXPECT_FALSE(other->Attributes()->SetNamedItem(k));
    EXPECT_EQ(other->AttributesPtr()->GetError()->Code(), 0u);
    EXPECT_EQ(dump(other), "1 other\n@2 first [1]\n@2 k [value number 3999]\n");
    std::string walked;
    for (CItem* item = lastMap->HeadRaw(); item; item = item->NextRaw()) {
        walked += lastMap->NodeOf(item)->NodeNamePtr() + std::string(" ");
    }
    EXPECT_EQ(walked, "k id ");
}

// The loader hands its own hold on each node to the parent: every loaded node is held as a node
// appended through AppendChild is, by its place in the tree alone.
TEST(LoadedNodes, AreHeldAsAppendedNodesAre) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<r><a k='v'/>text<!--c--><?p d?></r>")));
    TPtr<CDocument> built = new CDocument;
    TPtr<CElement> root = built->CreateElement("r");
    built->AppendChild(root);
    const TPtr<CNode> made[] = {built->CreateElement("a"), built->CreateTextNode("text"),
                                built->CreateComment("c"),
                                built->CreateProcessingInstruction("p", "d")};
    for (const TPtr<CNode>& node : made) root->AppendChild(node);
    CNode* builtChild = root->FirstChildPtr();
    for (CNode* loaded = doc->DocumentElementPtr()->FirstChildPtr(); loaded;
         loaded = loaded->NextSiblingPtr(), builtChild = builtChild->NextSiblingPtr()) {
        SCOPED_TRACE(loaded->NodeNamePtr());
        ASSERT_TRUE(builtChild);
        // The built node's own handle in made[] is one hold more.
        EXPECT_EQ(loaded->RefCount() + 1, builtChild->RefCount());
    }
    EXPECT_EQ(doc->DocumentElementPtr()->RefCount() + 1, root->RefCount());
}

// A tree taken apart gives back its nodes' holds on their document's link together: a document
// that goes inside another's tree (held by a listener list there), and a node that outlives
// both, leave each link to go with its last node.
TEST(LoadedNodes, ATreeTakenApartLetsGoOfEachDocumentsLink) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<a><b/>text<c/></a>")));
    TPtr<CDocument> other = new CDocument;
    ASSERT_TRUE(other->LoadEx(blockOf("<x><y>inner</y></x>")));
    TPtr<CNode> inner = other->DocumentElementPtr()->FirstChildPtr()->FirstChildPtr();
    doc->DocumentElementPtr()->FirstChildPtr()->AddEventListener("click", other.Ptr(), false);
    TPtr<CNode> kept = doc->DocumentElementPtr()->LastChildPtr();
    other = nullptr;
    EXPECT_TRUE(inner->OwnerDocumentPtr());
    doc = nullptr;
    EXPECT_EQ(kept->OwnerDocumentPtr(), nullptr);
    EXPECT_EQ(inner->OwnerDocumentPtr(), nullptr);
    EXPECT_EQ(std::string(inner->NodeValuePtr()), "inner");
}

// ---- loaded attributes: kept as texts until the element's map is asked for ----

// An element whose attributes were set one by one, the way a load used to build every element.
TPtr<CElement> builtLike(CDocument& doc, const char* name,
                         const std::vector<std::pair<std::string, std::string>>& attributes) {
    TPtr<CElement> element = doc.CreateElement(name);
    for (const auto& [key, value] : attributes) element->SetAttribute(key.c_str(), value.c_str());
    return element;
}

// Read by name before and after the map is made, and as nodes, a loaded element answers as one
// built attribute by attribute: values, order, empty values, owners, cleanliness, the id.
TEST(LoadedAttributes, AnswerAsAttributesSetOneByOne) {
    const std::string huge(100000, 'h');
    struct Case {
        std::string markup;
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    const Case cases[] = {
        {"<a p='1' e='' id='x' q='&lt;2&gt;'/>",
         {{"p", "1"}, {"e", ""}, {"id", "x"}, {"q", "<2>"}}},
        // Too long to lie beside its element: made as nodes at once.
        {"<a v='" + huge + "' id='x'/>", {{"v", huge}, {"id", "x"}}},
        {"<a/>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup.substr(0, 40));
        TPtr<CDocument> doc = new CDocument;
        ASSERT_TRUE(doc->LoadEx(blockOf(c.markup)));
        CElement* a = doc->DocumentElementPtr();
        TPtr<CDocument> other = new CDocument;
        TPtr<CElement> built = builtLike(*other, "a", c.attributes);
        std::string markup;
        ASSERT_TRUE(built->save(markup, "\n"));
        // Saved while its attributes are still texts, then through the map the dump makes.
        EXPECT_EQ(saved(*doc), "<?xml version=\"1.0\"?>\n" + markup);
        for (int32_t pass = 0; pass < 2; ++pass) {
            for (const auto& [key, value] : c.attributes) {
                const char* read = a->GetAttributePtr(key.c_str());
                EXPECT_EQ(read ? std::string(read) : "<none>", value.empty() ? "<none>" : value);
            }
            EXPECT_EQ(a->GetAttributePtr("absent"), nullptr);
            EXPECT_EQ(a->GetAttributePtr(nullptr), nullptr);
            if (!c.attributes.empty()) {
                EXPECT_EQ(doc->GetElementById("x").Ptr(), a);
            }
            // The second pass reads them again through the map the dump made.
            EXPECT_EQ(dump(a), dump(built));
        }
        CNamedNodeMap* map = a->AttributesPtr();
        EXPECT_FALSE(map->IsDirty());
        for (uint32_t i = 0; i < map->Length(); ++i) {
            CNode* attr = map->ItemPtr(i);
            EXPECT_EQ(attr->OwnerElementPtr(), a);
            EXPECT_EQ(attr->OwnerDocumentPtr(), doc.Ptr());
            EXPECT_FALSE(attr->IsDirty());
            EXPECT_FALSE(static_cast<CAttr*>(attr)->Specified());
        }
        EXPECT_TRUE(a->Equals(built, true));
        EXPECT_EQ(saved(*doc), "<?xml version=\"1.0\"?>\n" + markup);
    }
}

// The attributes, read as texts or made into nodes, follow the element's changes and moves: the
// id dictionary of each document it is in, its document once the map is made, the values the
// map then changes.
TEST(LoadedAttributes, FollowTheElementsChangesAndMoves) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf("<r><a id='x' p='1'/><b id='y' p='2'/></r>")));
    CElement* r = doc->DocumentElementPtr();
    TPtr<CNode> a = r->FirstChildPtr();
    TPtr<CNode> b = a->NextSiblingPtr();
    // Removed while its attributes are texts: its id leaves the dictionary.
    ASSERT_TRUE(r->RemoveChild(a));
    EXPECT_FALSE(doc->GetElementById("x"));
    // Into another document, where its id enters that document's dictionary.
    TPtr<CDocument> second = new CDocument;
    ASSERT_TRUE(second->LoadEx(blockOf("<s/>")));
    ASSERT_TRUE(second->DocumentElementPtr()->AppendChild(a));
    EXPECT_EQ(second->GetElementById("x").Ptr(), a.Ptr());
    TPtr<CNamedNodeMap> map = a->Attributes();
    ASSERT_EQ(map->Length(), 2u);
    EXPECT_EQ(map->ItemPtr(0)->OwnerDocumentPtr(), second.Ptr());
    // The map's changes are what reading by name sees from then on.
    auto* element = static_cast<CElement*>(a.Ptr());
    ASSERT_TRUE(element->SetAttribute("p", "3"));
    EXPECT_STREQ(element->GetAttributePtr("p"), "3");
    ASSERT_TRUE(element->RemoveAttribute("id"));
    EXPECT_FALSE(second->GetElementById("x"));
    // A second element given the held id at load time has none, read either way.
    TPtr<CDocument> twice = new CDocument;
    ASSERT_TRUE(twice->LoadEx(blockOf("<r><a id='x'/><b id='x' q='1'/></r>")));
    auto* late = static_cast<CElement*>(twice->DocumentElementPtr()->LastChildPtr());
    EXPECT_EQ(late->GetAttributePtr("id"), nullptr);
    EXPECT_EQ(late->AttributesPtr()->Length(), 1u);
    // A clone has the attributes as nodes of its own.
    TPtr<CNode> clone = b->CloneNode(true);
    EXPECT_EQ(dump(clone), dump(b));
    EXPECT_NE(clone->AttributesPtr(), b->AttributesPtr());
}

// Threads that ask for one element's map at once get the same map, whose nodes were made once;
// an element that outlives its document still reads its attributes either way; many documents
// loaded and freed leave nothing behind.
TEST(LoadedAttributes, OneMapForThreadsAndElementsOutlivingTheirDocument) {
    std::string text = "<r>";
    for (int32_t n = 0; n < 300; ++n) {
        text += "<e id='i" + std::to_string(n) + "' k='" + std::to_string(n) + "' l='x'/>";
    }
    text += "</r>";
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf(text)));
    std::vector<CNode*> elements;
    for (CNode* e = doc->DocumentElementPtr()->FirstChildPtr(); e; e = e->NextSiblingPtr()) {
        elements.push_back(e);
    }
    constexpr size_t kThreads = 4;
    std::vector<std::vector<CNamedNodeMap*>> seen(kThreads);
    std::atomic<size_t> ready{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (CNode* e : elements) seen[t].push_back(e->AttributesPtr());
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < elements.size(); ++i) {
        for (size_t t = 1; t < kThreads; ++t) ASSERT_EQ(seen[t][i], seen[0][i]);
        ASSERT_EQ(seen[0][i]->Length(), 3u);
        EXPECT_EQ(seen[0][i]->ItemPtr(1)->OwnerElementPtr(), elements[i]);
    }
    TPtr<CDocument> kept;
    TPtr<CNode> survivor;
    for (int32_t round = 0; round < 20; ++round) {
        kept = new CDocument;
        ASSERT_TRUE(kept->LoadEx(blockOf(text)));
        survivor = kept->DocumentElementPtr()->LastChildPtr();
        kept = nullptr;
    }
    auto* last = static_cast<CElement*>(survivor.Ptr());
    EXPECT_EQ(last->OwnerDocumentPtr(), nullptr);
    EXPECT_STREQ(last->GetAttributePtr("k"), "299");
    ASSERT_EQ(last->AttributesPtr()->Length(), 3u);
    EXPECT_EQ(last->AttributesPtr()->ItemPtr(0)->OwnerDocumentPtr(), nullptr);
    EXPECT_EQ(dump(last), "1 e\n@2 id [i299]\n@2 k [299]\n@2 l [x]\n");
}

// The attribute nodes an element makes after the load are carved, as the load's nodes were, from
// room that the document does not own: each stays whole while anything holds it, its value
// changes either way, it moves to another element, and the nodes go on
// any thread, the document first.
TEST(LoadedAttributes, NodesMadeAfterTheLoadLiveOnTheirOwn) {
    std::string text = "<r>";
    for (int32_t n = 0; n < 400; ++n) {
        text += "<e a='a value longer than a node keeps itself " + std::to_string(n) + "' b='" +
                std::to_string(n) + "'/>";
    }
    text += "</r>";
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf(text)));
    std::vector<TPtr<CAttr>> attrs;
    std::vector<TPtr<CElement>> elements;
    for (CNode* e = doc->DocumentElementPtr()->FirstChildPtr(); e; e = e->NextSiblingPtr()) {
        elements.push_back(static_cast<CElement*>(e));
        attrs.push_back(elements.back()->GetAttributeNode("a"));
        attrs.push_back(elements.back()->GetAttributeNode("b"));
    }
    ASSERT_EQ(attrs.size(), 800u);
    const std::string longer(300, 'v');
    struct Change {
        size_t attr;
        const char* value;
        const char* read;
    };
    const Change changes[] = {
        {0, longer.c_str(), longer.c_str()},
        {1, "a value longer than eight bytes", "a value longer than eight bytes"},
        {2, "s", "s"},
        {6, nullptr, nullptr},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.attr);
        ASSERT_TRUE(attrs[c.attr]->Value(c.value));
        const char* read = elements[c.attr / 2]->GetAttributePtr(attrs[c.attr]->NodeNamePtr());
        EXPECT_EQ(read ? std::string(read) : "<none>", c.read ? c.read : "<none>");
    }
    // From the last element to the first, in the place of its attribute of that name.
    TPtr<CAttr> moved = attrs.back();
    ASSERT_TRUE(elements.back()->RemoveAttributeNode(moved));
    ASSERT_TRUE(moved->Value("moved"));
    EXPECT_EQ(elements.front()->SetAttributeNode(moved).Ptr(), moved.Ptr());
    EXPECT_EQ(moved->OwnerElementPtr(), elements.front().Ptr());
    EXPECT_EQ(attrs[1]->OwnerElementPtr(), nullptr);
    EXPECT_EQ(dump(elements.front()), "1 e\n@2 a [" + longer + "]\n@2 b [moved]\n");
    doc = nullptr;
    elements.clear();
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&attrs, t] {
            for (size_t i = t + 5; i + 1 < attrs.size(); i += 4) attrs[i] = nullptr;
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Another load takes the room given back meanwhile.
    TPtr<CDocument> next = new CDocument;
    ASSERT_TRUE(next->LoadEx(blockOf(text)));
    EXPECT_EQ(attrs[0]->Value(), longer);
    EXPECT_EQ(attrs[2]->Value(), "s");
    EXPECT_EQ(attrs[4]->Value(), "a value longer than a node keeps itself 2");
    EXPECT_EQ(attrs.back()->Value(), "moved");
    EXPECT_EQ(attrs.back()->OwnerElementPtr(), nullptr);
    EXPECT_EQ(attrs.back()->OwnerDocumentPtr(), nullptr);
}

TEST(Creation, MembersWithoutBehaviourRefuseCleanly) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> e = doc->CreateElement("e");
    EXPECT_FALSE(doc->CreateEntity());
    EXPECT_EQ(doc->GetError()->Code(), NOT_SUPPORTED_ERR);
    doc->GetError()->Clear();
    EXPECT_FALSE(doc->ImportNode(e.Ptr(), true));
    EXPECT_EQ(doc->GetError()->Code(), NOT_SUPPORTED_ERR);
    doc->GetError()->Clear();
    EXPECT_FALSE(doc->AdoptNode(e.Ptr()));
    EXPECT_EQ(doc->GetError()->Code(), NOT_SUPPORTED_ERR);
    doc->GetError()->Clear();
    EXPECT_FALSE(doc->RenameNode(e.Ptr(), "urn:x", "f"));
    EXPECT_EQ(doc->GetError()->Code(), NOT_SUPPORTED_ERR);
    doc->GetError()->Clear();
    doc->NormalizeDocument();
    EXPECT_EQ(doc->GetError()->Code(), NOT_SUPPORTED_ERR);
}

// ---- the load forms ----

TEST(LoadForms, FilesOfLengthsAroundThePieces) {
    TempDir dir;
    for (const size_t length : {size_t(10), size_t(65535), size_t(65536), size_t(65537),
                                size_t(131072), size_t(131073), size_t(300000)}) {
        // <a> + text + </a>, padded with the text to the length.
        const std::string text(length - 7, 'x');
        WriteText(dir / "doc.xml", "<a>" + text + "</a>");
        TPtr<CDocument> doc = new CDocument;
        ASSERT_TRUE(doc->Load((dir / "doc.xml").c_str())) << length;
        EXPECT_EQ(doc->DocumentElementPtr()->FirstChildPtr()->NodeValuePtr(), text);
    }
}

// A token is scanned again from its start by each call to the parser that holds a part of it:
// a text must not go in small pieces, or a long token takes time by the square of its length.
TEST(LoadForms, LongTokensAcrossManyPieces) {
    const std::string value(3 << 20, 'v');
    std::string comment;
    TPtr<CStrList> list = new CStrList;
    list->StrInsert("<a><!--", atTail);
    for (int32_t i = 0; i < 60000; ++i) {
        list->StrInsert("a line of the long comment", atTail);
        comment += "\na line of the long comment";
    }
    list->StrInsert(("--><b c='" + value + "'/></a>").c_str(), atTail);
    comment += "\n";
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(list));
    EXPECT_EQ(doc->DocumentElementPtr()->FirstChildPtr()->NodeValuePtr(), comment);
    EXPECT_EQ(doc->GetElementsByTagName("b")->Item(0)->Attributes()->Item(0)->NodeValuePtr(),
              value);

    TempDir dir;
    WriteText(dir / "long.xml", "<a><!--" + comment + "--><b c='" + value + "'/></a>");
    doc = new CDocument;
    ASSERT_TRUE(doc->Load((dir / "long.xml").c_str()));
    EXPECT_EQ(doc->DocumentElementPtr()->FirstChildPtr()->NodeValuePtr(), comment);
}

TEST(LoadForms, StringListsAreLinesWithLineFeeds) {
    TPtr<CStrList> list = new CStrList;
    list->StrInsert("<a>one", atTail);
    list->StrInsert("two</a>", atTail);
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(list));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n    3 #text [one\ntwo]\n");
}

TEST(LoadForms, TheEndpointFormLoadsTheNamedFile) {
    TempDir dir;
    WriteText(dir / "doc.xml", "<a/>");
    TPtr<CDocument> doc = new CDocument;
    EXPECT_TRUE(doc->LoadEx(TPtr<CComm>(new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8)), "unused",
                            (dir / "doc.xml").c_str()));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n");
    EXPECT_FALSE(doc->LoadHTML(TPtr<CComm>(new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8)), "unused",
                               (dir / "doc.xml").c_str()));
}

TEST(LoadForms, NothingToLoad) {
    TPtr<CDocument> doc = new CDocument;
    EXPECT_FALSE(doc->LoadEx(TPtr<CBlock>(new CBlock)));
    EXPECT_EQ(doc->Error(), errDocEmpty);
    EXPECT_FALSE(doc->LoadEx(TPtr<CStrList>(new CStrList)));
    EXPECT_EQ(doc->Error(), errDocEmpty);
    // A text without any '>' is no markup: a failure without a code.
    EXPECT_FALSE(doc->LoadEx(blockOf("just text")));
    EXPECT_EQ(doc->Error(), 0u);
    TempDir dir;
    EXPECT_FALSE(doc->Load((dir / "missing.xml").c_str()));
    EXPECT_EQ(doc->Error(), errFileNotFound);
    EXPECT_FALSE(doc->DocumentElementPtr());
}

// A list whose items are not all lines (a script can make one) is refused with a code wherever
// the odd item stands; without it the same list loads.
TEST(LoadForms, AListItemThatIsNoLineIsRefused) {
    for (const int32_t at : {1, 2, 4}) {
        SCOPED_TRACE(at);
        TPtr<CStrList> list = new CStrList;
        for (const char* line : {"<a>", "<b/>", "</a>"}) list->StrInsert(line, atTail);
        list->GotoItem(at - 1);
        list->CList::Insert(new CItem, at == 1 ? atHead : atAfter);
        TPtr<CDocument> doc = new CDocument;
        EXPECT_FALSE(doc->LoadEx(list));
        EXPECT_EQ(doc->Error(), errDocNotText);
        EXPECT_EQ(doc->GetError()->Code(), errDocNotText);
        EXPECT_FALSE(doc->Loading());
        TPtr<CDocument> clean = new CDocument;
        list->GotoItem(at);
        list->Remove(atAfter, true);
        EXPECT_TRUE(clean->LoadEx(list));
        EXPECT_EQ(dump(clean), "9 #document\n  1 a\n    1 b\n");
    }
}

// ---- HTML ----

TEST(LoadHTML, PagesAreCleanedIntoATree) {
    const std::string page = "<HTML><BODY><P CLASS=intro>one &nbsp;two<P>three<BR></BODY></HTML>";
    auto check = [](CDocument& doc) {
        ASSERT_TRUE(doc.DocumentElementPtr()) << doc.Error();
        EXPECT_EQ(doc.DocumentElementPtr()->TagName(), "html");
        TPtr<CNodeList> paragraphs = doc.GetElementsByTagName("p");
        ASSERT_EQ(paragraphs->Length(), 2u);
        EXPECT_EQ(tlCast<CElement>(paragraphs->Item(0))->GetAttribute("class"), "intro");
        EXPECT_EQ(paragraphs->Item(0)->FirstChildPtr()->NodeValuePtr(),
                  std::string("one \xC2\xA0two"));
        EXPECT_EQ(doc.GetElementsByTagName("br")->Length(), 1u);
    };
    TPtr<CDocument> doc = new CDocument;
    TPtr<CBlock> block = blockOf(page);
    ASSERT_TRUE(doc->LoadHTML(block)) << doc->Error();
    check(*doc);
    // The block now holds the cleaned text.
    EXPECT_NE(block->ToString().find("<p class=\"intro\">"), std::string::npos);

    TPtr<CStrList> list = new CStrList;
    list->StrInsert(page.c_str(), atTail);
    doc = new CDocument;
    ASSERT_TRUE(doc->LoadHTML(list));
    check(*doc);

    TempDir dir;
    WriteText(dir / "page.html", page);
    doc = new CDocument;
    ASSERT_TRUE(doc->LoadHTML((dir / "page.html").c_str()));
    check(*doc);
    doc = new CDocument;
    ASSERT_TRUE(doc->LoadHTML(TPtr<CFile>(new CFile((dir / "page.html").c_str()))));
    check(*doc);

    doc = new CDocument;
    EXPECT_FALSE(doc->LoadHTML((dir / "missing.html").c_str()));
    EXPECT_EQ(doc->Error(), errFileNotFound);
    EXPECT_FALSE(doc->LoadHTML(TPtr<CStrList>(new CStrList)));
    EXPECT_EQ(doc->Error(), errDocEmpty);
    EXPECT_FALSE(doc->LoadHTML(TPtr<CBlock>(new CBlock)));
    EXPECT_EQ(doc->Error(), errDocEmpty);
}

// ---- failures ----

struct Malformed {
    const char* name;
    const char* text;
    XML_Error error;
    const char* message;
    uint32_t line;
};

class ParseErrors : public ::testing::TestWithParam<Malformed> {};

TEST_P(ParseErrors, CarryExpatsCodeMessageAndLine) {
    const Malformed& m = GetParam();
    TPtr<CDocument> doc = new CDocument;
    EXPECT_FALSE(doc->LoadEx(blockOf(m.text)));
    EXPECT_EQ(doc->Error(), parseCode(m.error));
    EXPECT_EQ(doc->GetError()->Code(), parseCode(m.error));
    EXPECT_EQ(doc->GetError()->Message(), m.message);
    EXPECT_EQ(doc->GetError()->Line(), m.line);
    EXPECT_FALSE(doc->Loading());
    // The other forms report the same.
    TPtr<CStrList> list = new CStrList;
    TPtr<CBlock> block = blockOf(m.text);
    list->BlockTo(block.Ptr());
    TPtr<CDocument> fromList = new CDocument;
    EXPECT_FALSE(fromList->LoadEx(list));
    EXPECT_EQ(fromList->Error(), parseCode(m.error));
    EXPECT_EQ(fromList->GetError()->Line(), m.line);
    TempDir dir;
    WriteText(dir / "bad.xml", m.text);
    TPtr<CDocument> fromFile = new CDocument;
    EXPECT_FALSE(fromFile->Load((dir / "bad.xml").c_str()));
    EXPECT_EQ(fromFile->Error(), parseCode(m.error));
    EXPECT_EQ(fromFile->GetError()->Line(), m.line);
}

// The error is met far into the text, after many lines.
const std::string kLongText = [] {
    std::string text = "<a>\n";
    for (int32_t i = 0; i < 40000; ++i) text += "<b>a line of the text</b>\n";
    return text + "</b></a>";
}();

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseErrors,
    ::testing::Values(Malformed{"MismatchedTag", "<a>\n<b>\n</a></b>", XML_ERROR_TAG_MISMATCH,
                                "mismatched tag", 3},
                      Malformed{"UnquotedAttribute", "<a>\n<b c=1/></a>", XML_ERROR_INVALID_TOKEN,
                                "not well-formed (invalid token)", 2},
                      Malformed{"DuplicateAttribute", "<a c='1' c='2'/>",
                                XML_ERROR_DUPLICATE_ATTRIBUTE, "duplicate attribute", 1},
                      Malformed{"UnknownEntity", "<a>\n\n\n&nope;</a>", XML_ERROR_UNDEFINED_ENTITY,
                                "undefined entity", 4},
                      Malformed{"UnboundPrefix", "<p:a/>", XML_ERROR_UNBOUND_PREFIX,
                                "unbound prefix", 1},
                      Malformed{"BadByte", "<a>\xFF</a>", XML_ERROR_INVALID_TOKEN,
                                "not well-formed (invalid token)", 1},
                      Malformed{"FarIntoALongText", kLongText.c_str(), XML_ERROR_TAG_MISMATCH,
                                "mismatched tag", 40002}),
    [](const auto& info) { return std::string(info.param.name); });

// Every parse is finished: a text that stops early is an error in every form.
TEST(Failures, TruncatedDocumentsAreRefused) {
    const std::string text = "<a>\n<b>text</b><c x='1'";
    // The block form reads up to the last '>', so it misses the open a.
    TPtr<CDocument> doc = new CDocument;
    EXPECT_FALSE(doc->LoadEx(blockOf(text)));
    EXPECT_EQ(doc->Error(), parseCode(XML_ERROR_NO_ELEMENTS));
    EXPECT_EQ(doc->GetError()->Line(), 2u);
    doc = new CDocument;
    EXPECT_FALSE(doc->LoadEx(blockOf("<a>b")));
    EXPECT_EQ(doc->Error(), parseCode(XML_ERROR_NO_ELEMENTS));

    TPtr<CStrList> list = new CStrList;
    list->StrInsert("<a>", atTail);
    list->StrInsert("<b>text</b><c x='1'", atTail);
    doc = new CDocument;
    EXPECT_FALSE(doc->LoadEx(list));
    EXPECT_EQ(doc->Error(), parseCode(XML_ERROR_UNCLOSED_TOKEN));

    TempDir dir;
    for (const size_t cut : {size_t(1), size_t(70000), size_t(150000)}) {
        // Texts cut short at several places.
        std::string whole = "<a>";
        while (whole.size() < 200000) whole += "<b>text</b>";
        whole += "</a>";
        WriteText(dir / "cut.xml", whole.substr(0, whole.size() - cut));
        doc = new CDocument;
        EXPECT_FALSE(doc->Load((dir / "cut.xml").c_str())) << cut;
        EXPECT_GT(doc->Error(), kParseErrorBase) << cut;
    }
}

TEST(Failures, NodesBuiltBeforeAnErrorStay) {
    TPtr<CDocument> doc = new CDocument;
    EXPECT_FALSE(doc->LoadEx(blockOf("<a><b/><c>")));
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n    1 b\n    1 c\n");
}

std::string nested(int32_t depth) {
    std::string text;
    for (int32_t i = 0; i < depth; ++i) text += "<e>";
    text += "x";
    for (int32_t i = 0; i < depth; ++i) text += "</e>";
    return text;
}

TEST(Failures, TheLoadersDepthIsSixtyTwoElements) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf(nested(62))));
    for (const int32_t depth : {63, 100000}) {
        doc = new CDocument;
        EXPECT_FALSE(doc->LoadEx(blockOf(nested(depth))));
        EXPECT_EQ(doc->Error(), errDocTooDeep);
        EXPECT_EQ(doc->GetError()->Code(), errDocTooDeep);
        EXPECT_EQ(doc->GetError()->Line(), 1u);
        EXPECT_FALSE(doc->Loading());
        // The elements that fitted stay; nothing below them.
        int32_t levels = 0;
        for (CNode* n = doc->DocumentElementPtr(); n; n = n->FirstChildPtr()) ++levels;
        EXPECT_EQ(levels, 62);
    }
}

TEST(Loading, Utf8NamesLoadSaveAndLoadBack) {
    // Bytes of 0x80 and above are letters in element, attribute and instruction names, with
    // or without a namespace prefix.
    const std::string text =
        "<caf\xC3\xA9 na\xC3\xAFve='1' xmlns:\xC3\xBC='urn:u'>"
        "<\xC3\xBC:\xE6\x97\xA5 \xC3\xBC:\xC3\xA9t\xC3\xA9='2'>x</\xC3\xBC:\xE6\x97\xA5>"
        "<?\xC3\xA9tape go?></caf\xC3\xA9>";
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(blockOf(text))) << doc->Error();
    const std::string tree = dump(doc);
    EXPECT_NE(tree.find("  1 caf\xC3\xA9\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  @2 na\xC3\xAFve [1]\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("1 \xC3\xBC:\xE6\x97\xA5 {urn:u}"), std::string::npos) << tree;
    EXPECT_NE(tree.find("2 \xC3\xBC:\xC3\xA9t\xC3\xA9 {urn:u} [2]"), std::string::npos) << tree;
    EXPECT_NE(tree.find("7 \xC3\xA9tape [go]"), std::string::npos) << tree;
    EXPECT_EQ(*doc->DocumentElement()->GetAttribute("na\xC3\xAFve"), "1");

    const std::string markup = saved(*doc);
    ASSERT_FALSE(markup.empty());
    TPtr<CDocument> again = new CDocument;
    ASSERT_TRUE(again->LoadEx(blockOf(markup))) << markup;
    EXPECT_EQ(dump(again), tree);
    EXPECT_TRUE(again->DocumentElement()->Equals(doc->DocumentElement(), true));
}

// The loader judges a name once and remembers it for the load: names of one length and the
// same first and last characters, which meet in its table, keep their own spellings.
TEST(Loading, NamesMetAgainKeepTheirOwnSpelling) {
    TPtr<CDocument> doc = new CDocument;
    ASSERT_TRUE(doc->LoadEx(
        blockOf("<r><abc pq='1' pxq='2'/><aXc pq='3'/><a.c/><abc pxq='4' p-q='5'/><a-c/></r>")));
    std::string names;
    for (CNode* e = doc->DocumentElementPtr()->FirstChildPtr(); e; e = e->NextSiblingPtr()) {
        names += e->NodeNamePtr();
        CNamedNodeMap* map = e->AttributesPtr();
        for (uint32_t i = 0; i < map->Length(); ++i) {
            names += std::string(" ") + map->ItemPtr(i)->NodeNamePtr() + "=" +
                     map->ItemPtr(i)->NodeValuePtr();
        }
        names += ";";
    }
    EXPECT_EQ(names, "abc pq=1 pxq=2;aXc pq=3;a.c;abc pxq=4 p-q=5;a-c;");
}

// A document whose elements are refused outright.
class Refusing : public CDocument {
public:
    TPtr<CElement> CreateElement(const char* tagName) override {
        return std::string(tagName) == "no" ? nullptr : CDocument::CreateElement(tagName);
    }
};

TEST(Failures, ADerivedDocumentsRefusalStopsTheLoad) {
    TPtr<CDocument> doc = new Refusing;
    EXPECT_FALSE(doc->LoadEx(blockOf("<a><yes/><no><x/></no></a>")));
    EXPECT_EQ(doc->Error(), errDocRefused);
    EXPECT_EQ(dump(doc), "9 #document\n  1 a\n    1 yes\n");
}

// A document that hands the loader elements unlike the ones it makes itself: read-only, of
// another document, or with a child already; and one that tries a name no element may have
// on its way.
class Handing : public CDocument {
public:
    TPtr<CElement> CreateElement(const char* tagName) override {
        const std::string name = tagName;
        if (name == "foreign") return other_->CreateElement(tagName);
        if (name == "inner" && !CDocument::CreateElement("1x")) ++refusedInside;
        TPtr<CElement> element = CDocument::CreateElement(tagName);
        if (name == "ro") element->ReadOnly(true);
        if (name == "full") element->AppendChild(CDocument::CreateElement("kid").Ptr());
        return element;
    }

    int32_t refusedInside = 0;

private:
    TPtr<CDocument> other_ = new CDocument;
};

// The loader appends its nodes under AppendChild's rules, whatever the elements it is handed.
TEST(Failures, TheLoadersAppendsKeepAppendChildsRules) {
    struct Case {
        const char* markup;
        bool oneElement;
        uint32_t code;
        const char* tree;
    };
    const Case cases[] = {
        {"<a/>", true, HIERARCHY_REQUEST_ERR, "9 #document\n"},
        {"<r><ro><c/></ro></r>", false, NO_MODIFICATION_ALLOWED_ERR,
         "9 #document\n  1 r\n    1 ro\n"},
        {"<r><ro/>t</r>", false, 0, "9 #document\n  1 r\n    1 ro\n    3 #text [t]\n"},
        {"<r><foreign/></r>", false, WRONG_DOCUMENT_ERR, "9 #document\n  1 r\n"},
        {"<r><full/></r>", false, 0, "9 #document\n  1 r\n    1 full\n      1 kid\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        TPtr<CDocument> doc = new Handing;
        // Counted to its maximum, the rule takes no element.
        if (c.oneElement) doc->SetRelation(DOCUMENT_NODE, ELEMENT_NODE);
        EXPECT_EQ(doc->LoadEx(blockOf(c.markup)), c.code == 0);
        EXPECT_EQ(doc->Error(), c.code);
        EXPECT_EQ(dump(doc), c.tree);
    }
}

// The loader leaves a name it has judged before unjudged, and only that name: an element a
// derived document makes of another name on its way is judged every time.
TEST(Loading, OnlyTheNameTheLoaderJudgedGoesUnjudged) {
    TPtr<Handing> doc = new Handing;
    ASSERT_TRUE(doc->LoadEx(blockOf("<r><inner/><inner/><inner/></r>")));
    EXPECT_EQ(doc->refusedInside, 3);
    EXPECT_EQ(dump(doc), "9 #document\n  1 r\n    1 inner\n    1 inner\n    1 inner\n");
}

// ---- the log ----

class LoadLog : public ::testing::Test {
protected:
    void SetUp() override {
        CArgs::NewArgs(0, nullptr);
        log_ = std::make_unique<SysLog>((dir_ / "system.log").c_str(), "");
        ASSERT_TRUE(log_->Create());
        // Every line straight to the file.
        CArgs::SetFArg('Y');
        CArgs::SetFArg('Z');
    }
    void TearDown() override {
        log_.reset();
        CArgs::NewArgs(0, nullptr);
    }
    std::string logged() const { return ReadText(dir_ / "system.log"); }

    TempDir dir_;
    std::unique_ptr<SysLog> log_;
};

TEST_F(LoadLog, AParseErrorIsOneLineAtLevelD) {
    CArgs::SetFArg('D');
    TPtr<CDocument> doc = new CDocument;
    EXPECT_FALSE(doc->LoadEx(blockOf("<a>\n<b>\n</a></b>")));
    const std::string text = logged();
    EXPECT_NE(text.find("CDocument.LoadEx: Error 107 for mismatched tag at 3"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("CDocument.LoadEx"), text.rfind("CDocument.LoadEx"));
    EXPECT_EQ(text.rfind("D ", 0), 0u);
}

TEST_F(LoadLog, TheBuildingStepsAtLevelM) {
    CArgs::SetFArg('M');
    TPtr<CDocument> doc = new CDocument;
    const std::string comment = std::string(127, 'k') + "TAIL";
    ASSERT_TRUE(doc->LoadEx(blockOf("<a x='1'><!--" + comment + "--></a>")));
    const std::string text = logged();
    EXPECT_NE(text.find("CDocument.StartElement: Start element a"), std::string::npos);
    EXPECT_NE(text.find("CDocument.parseAttributes: attr x = 1"), std::string::npos);
    EXPECT_NE(text.find("CDocument.EndElement: End element a"), std::string::npos);
    EXPECT_NE(text.find("CDocument.Comment: Comment element " + std::string(127, 'k') + "\n"),
              std::string::npos);
    EXPECT_EQ(text.find("TAIL"), std::string::npos);
}

}  // namespace
