/*
 * Builds DOM trees in memory, writes them as XML and checks the result, either against exact
 * markup or by loading it again and comparing the two trees. One table runs awkward texts through
 * attribute, text, section, comment and instruction; a second holds trees that must not be
 * written. A refused save returns false, leaves its code in the node that was asked, and keeps the
 * target as it was; the saved() helper gives an empty string then. The remaining tests cover the
 * shape of a whole document and the namespace declarations that saving adds by itself.
 */
#include <filesystem>

#include "base/core/file.h"
#include "base/core/strlist.h"
#include "tests/support/docio.h"

namespace {

using namespace docio;

TEST(Saving, TheMarkupOfAnElementWithAnAttributeAndText) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> a = doc->CreateElement("a");
    a->SetAttribute("v", "x<y");
    a->AppendChild(doc->CreateTextNode("1 & 2").Ptr());
    doc->AppendChild(a.Ptr());
    EXPECT_EQ(saved(*doc), "<?xml version=\"1.0\"?>\n<a v=\"x&lt;y\">1 &amp; 2</a>");
    TPtr<CStrList> list = new CStrList;
    ASSERT_TRUE(doc->SaveEx(list));
    // The list gets one item per line, counted from 1: the XML declaration is item 1 and the
    // element item 2. Filling it does not mark it as dirty.
    ASSERT_EQ(list->Number(), 2);
    EXPECT_EQ(list->StrItem(2), "<a v=\"x&lt;y\">1 &amp; 2</a>");
    EXPECT_FALSE(list->IsDirty());
    TempDir dir;
    ASSERT_TRUE(doc->Save((dir / "a.xml").c_str()));
    // The file form ends the declaration with CR LF, where the string form above has a bare LF.
    EXPECT_EQ(ReadText(dir / "a.xml"), "<?xml version=\"1.0\"?>\r\n<a v=\"x&lt;y\">1 &amp; 2</a>");
}

// ---- texts that markup must carry ----

struct Hostile {
    const char* name;
    // Given unchanged to every place in the tree. The three fields after it say what a reader gets
    // back, which differs by place because each has its own forbidden sequences.
    const char* value;
    // What each place gives back: text, attribute values and sections; comments;
    // instructions.
    const char* text;
    const char* comment;
    const char* pi;
};

class HostileTexts : public ::testing::TestWithParam<Hostile> {};

// Puts one value into five places of a single element, saves, loads and compares each place with
// the column that applies to it.
TEST_P(HostileTexts, ReadBackAsXmlCanCarryThem) {
    const Hostile& h = GetParam();
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> e = doc->CreateElement("e");
    doc->AppendChild(e.Ptr());
    // Setting succeeds even for a value XML cannot carry, such as control bytes. The loss shows in
    // what is read back.
    ASSERT_TRUE(e->SetAttribute("v", h.value));
    e->AppendChild(doc->CreateTextNode(h.value).Ptr());
    // The empty elements keep text and section apart. Without one between them the two could come
    // back as a single run of text, and the sibling steps below would land on the wrong nodes.
    e->AppendChild(doc->CreateElement("s").Ptr());
    e->AppendChild(doc->CreateCDATASection(h.value).Ptr());
    e->AppendChild(doc->CreateElement("s").Ptr());
    e->AppendChild(doc->CreateComment(h.value).Ptr());
    e->AppendChild(doc->CreateProcessingInstruction("p", h.value).Ptr());

    const std::string markup = saved(*doc);
    TPtr<CDocument> back = new CDocument;
    // Set before loading, as it governs how the reader treats blanks.
    back->PreserveWhiteSpace(true);
    ASSERT_TRUE(back->LoadEx(blockOf(markup))) << back->GetError()->Message() << "\n" << markup;
    CElement* top = back->DocumentElementPtr();
    EXPECT_EQ(top->GetAttribute("v"), h.text);
    CNode* node = top->FirstChildPtr();
    EXPECT_EQ(node->NodeValuePtr(), std::string(h.text));
    // Children are text, s, section, s, comment, instruction, so two steps pass over an s. For the
    // section just the value is compared, not the node type.
    node = node->NextSiblingPtr()->NextSiblingPtr();
    EXPECT_EQ(node->NodeValuePtr(), std::string(h.text));
    node = node->NextSiblingPtr()->NextSiblingPtr();
    EXPECT_EQ(node->NodeType(), COMMENT_NODE);
    EXPECT_EQ(node->NodeValuePtr(), std::string(h.comment));
    node = node->NextSiblingPtr();
    EXPECT_EQ(node->NodeType(), PROCESSING_INSTRUCTION_NODE);
    EXPECT_EQ(node->NodeValuePtr(), std::string(h.pi));
    // Once loaded, saving and loading again changes nothing.
    TPtr<CDocument> third = new CDocument;
    third->PreserveWhiteSpace(true);
    ASSERT_TRUE(third->LoadEx(blockOf(saved(*back))));
    // The escaping must settle after one trip: a comment that became "a- -b- - -c- " may not gain
    // further blanks the second time.
    EXPECT_EQ(dump(third), dump(back));
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileTexts,
    ::testing::Values(
        Hostile{"Markup", "a<b>&c\"d'e", "a<b>&c\"d'e", "a<b>&c\"d'e", "a<b>&c\"d'e"},
        Hostile{"EntityTexts", "&lt; &amp; &#65; &#x41;", "&lt; &amp; &#65; &#x41;",
                "&lt; &amp; &#65; &#x41;", "&lt; &amp; &#65; &#x41;"},
        Hostile{"SectionEnds", "x]]>y]]]>z]", "x]]>y]]]>z]", "x]]>y]]]>z]", "x]]>y]]]>z]"},
        Hostile{"Hyphens", "a--b---c-", "a--b---c-", "a- -b- - -c- ", "a--b---c-"},
        Hostile{"InstructionEnds",
                "x?>y?"
                "?>",
                "x?>y?"
                "?>",
                "x?>y?"
                "?>",
                "x? >y?? >"},
        // Comments and instructions have no references: their line ends are read as LF.
        Hostile{"LineEndsAndTabs", "a\tb\nc\rd\r\ne", "a\tb\nc\rd\r\ne", "a\tb\nc\nd\ne",
                "a\tb\nc\nd\ne"},
        // XML 1.0 cannot carry them at all.
        Hostile{"ControlBytes",
                "a\x01"
                "b\x08\x0B\x0C\x1F"
                "c\x7F",
                "abc\x7F", "abc\x7F", "abc\x7F"},
        Hostile{"Utf8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        // Bytes outside valid UTF-8 are taken as Latin-1 characters.
        Hostile{"Latin1", "\xE9t\xE9 \x80", "\xC3\xA9t\xC3\xA9 \xC2\x80",
                "\xC3\xA9t\xC3\xA9 \xC2\x80", "\xC3\xA9t\xC3\xA9 \xC2\x80"},
        Hostile{"Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\xC3\xAD\xC2\xA0\xC2\x80",
                "\xC3\xAD\xC2\xA0\xC2\x80"},
        Hostile{"NonCharacter", "\xEF\xBF\xBE", "\xC3\xAF\xC2\xBF\xC2\xBE",
                "\xC3\xAF\xC2\xBF\xC2\xBE", "\xC3\xAF\xC2\xBF\xC2\xBE"},
        Hostile{"Overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC3\x80\xC2\xAF", "\xC3\x80\xC2\xAF"},
        Hostile{"CutSequence", "a\xE2\x82", "a\xC3\xA2\xC2\x82", "a\xC3\xA2\xC2\x82",
                "a\xC3\xA2\xC2\x82"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what markup cannot hold is refused ----

struct Unwritable {
    const char* name;
    // Receives a document that already has top as its element, and changes it so that saving must
    // fail. A plain function pointer, so the lambdas in the table cannot capture.
    void (*build)(CDocument& doc, CElement& top);
    // Expected in the document's Error() and, when the subtree alone is saved, in that of top.
    uint32_t code;
};

class UnwritableTrees : public ::testing::TestWithParam<Unwritable> {};

TEST_P(UnwritableTrees, AreRefusedAndNothingIsWritten) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> top = doc->CreateElement("top");
    doc->AppendChild(top.Ptr());
    GetParam().build(*doc, *top);
    TempDir dir;
    // An old file is put there first, so a save that truncated or replaced it before finding the
    // fault would be noticed.
    WriteText(dir / "prefs.xml", "<old/>");
    EXPECT_FALSE(doc->Save((dir / "prefs.xml").c_str()));
    EXPECT_EQ(doc->Error(), GetParam().code);
    EXPECT_EQ(ReadText(dir / "prefs.xml"), "<old/>");
    // A subtree refuses the same way, with the code in the node it was asked of.
    TPtr<CBlock> block = blockOf("kept");
    EXPECT_FALSE(top->SaveEx(block));
    EXPECT_EQ(top->Error(), GetParam().code);
    // Still exactly "kept": the refused save neither added to the block nor emptied it.
    EXPECT_EQ(block->ToString(), "kept");
}

void add(CElement& top, TPtr<CNode> node) { top.AppendChild(node); }

// Creation refuses what markup cannot hold: these names are given after it, as a tree node's
// own text can be.
void addNamed(CDocument& doc, CElement& top, const char* name) {
    TPtr<CElement> element = doc.CreateElement("e");
    element->SetText(name);
    top.AppendChild(element.Ptr());
}

// Sets the attribute under a valid name, then renames its node. The look-up has to come before the
// renaming, since it goes by the name "a".
void setNamed(CElement& top, const char* name) {
    top.SetAttribute("a", "1");
    top.GetAttributeNode("a")->SetText(name);
}

// The codes separate two kinds of fault. A name that is malformed in itself, such as "1st" or
// "a:b:c", gives INVALID_CHARACTER_ERR. A well-formed name whose prefix has no binding, such as
// "p:x", gives NAMESPACE_ERR, and so does a declaration that binds a prefix to nothing.
INSTANTIATE_TEST_SUITE_P(
    Trees, UnwritableTrees,
    ::testing::Values(
        Unwritable{"EmptyName", [](CDocument& d, CElement& t) { addNamed(d, t, ""); },
                   INVALID_CHARACTER_ERR},
        Unwritable{"LeadingDigit", [](CDocument& d, CElement& t) { addNamed(d, t, "1st"); },
                   INVALID_CHARACTER_ERR},
        Unwritable{"TwoColons", [](CDocument& d, CElement& t) { addNamed(d, t, "a:b:c"); },
                   INVALID_CHARACTER_ERR},
        Unwritable{"AttributeName", [](CDocument&, CElement& t) { setNamed(t, "-x"); },
                   INVALID_CHARACTER_ERR},
        // A name byte of 0x80 and above is written only as part of valid UTF-8.
        Unwritable{"Latin1Name", [](CDocument& d, CElement& t) { addNamed(d, t, "caf\xE9"); },
                   INVALID_CHARACTER_ERR},
        Unwritable{"CutSequenceInAttribute",
                   [](CDocument&, CElement& t) { setNamed(t, "a\xE2\x82"); },
                   INVALID_CHARACTER_ERR},
        Unwritable{"ReservedTarget",
                   [](CDocument& d, CElement& t) {
                       // XML reserves the target "xml" in any mix of upper and lower case, hence
                       // the odd spelling. The target is changed after creation through SetText.
                       TPtr<CProcessingInstruction> pi = d.CreateProcessingInstruction("t", "v");
                       pi->SetText("XmL");
                       add(t, pi.Ptr());
                   },
                   INVALID_CHARACTER_ERR},
        Unwritable{"UnboundPrefix", [](CDocument& d, CElement& t) { addNamed(d, t, "p:x"); },
                   NAMESPACE_ERR},
        Unwritable{"UnboundAttributePrefix", [](CDocument&, CElement& t) { setNamed(t, "p:x"); },
                   NAMESPACE_ERR},
        Unwritable{"UndeclaredPrefix",
                   [](CDocument&, CElement& t) { t.SetAttribute("xmlns:p", ""); }, NAMESPACE_ERR},
        Unwritable{"ReservedNamespace",
                   [](CDocument& d, CElement& t) {
                       // Created with an ordinary namespace, then moved to the one that belongs to
                       // the prefix xml alone. No declaration could bind "other" to it.
                       TPtr<CElement> element = d.CreateElementNS("urn:x", "other:x");
                       element->SetNamespaceURI(kXmlNamespace);
                       add(t, element.Ptr());
                   },
                   NAMESPACE_ERR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Saving, ADocumentMustBeOneElement) {
    TPtr<CDocument> doc = new CDocument;
    // A document without an element is refused too, not written as a bare declaration.
    EXPECT_FALSE(doc->SaveEx(TPtr<CBlock>(new CBlock)));
    EXPECT_EQ(doc->Error(), uint32_t(HIERARCHY_REQUEST_ERR));

    // Blanks around the element are markup's own. (The tree's own insertion puts text there;
    // the DOM's refuses it.)
    doc->InsertChild(doc->CreateTextNode(" \r\n").Ptr(), atTail);
    doc->AppendChild(doc->CreateElement("a").Ptr());
    // The blank text follows the declaration's own LF, and its CR goes out raw: outside the
    // element XML allows blanks but no character references.
    EXPECT_EQ(saved(*doc), "<?xml version=\"1.0\"?>\n \r\n<a/>");
    TPtr<CDocument> back = new CDocument;
    EXPECT_TRUE(back->LoadEx(blockOf(saved(*doc))));

    // A second element makes the tree unwritable. The fault is reported by the save, as an empty
    // string and the code in doc.
    doc->AppendChild(doc->CreateElement("b").Ptr());
    EXPECT_EQ(saved(*doc), "");
    EXPECT_EQ(doc->Error(), uint32_t(HIERARCHY_REQUEST_ERR));

    // Starts afresh, because the document above is already refused for its two elements. Here the
    // text that is not blank must be the sole reason.
    doc = new CDocument;
    doc->AppendChild(doc->CreateElement("a").Ptr());
    doc->InsertChild(doc->CreateTextNode("words").Ptr(), atTail);
    EXPECT_EQ(saved(*doc), "");
    EXPECT_EQ(doc->Error(), uint32_t(HIERARCHY_REQUEST_ERR));
}

// ---- namespaces are declared where the names need them ----

TEST(Saving, NamespacesAreDeclaredWhereNeeded) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> x = doc->CreateElementNS("urn:a", "p:x");
    doc->AppendChild(x.Ptr());
    x->SetAttributeNS("urn:c", "q:at", "1");
    // An attribute takes a namespace only with a prefix: one is made up.
    x->SetAttributeNS("urn:d", "plain", "2");
    TPtr<CElement> y = doc->CreateElementNS("urn:b", "p:y");
    x->AppendChild(y.Ptr());
    // Its own prefix stands for another namespace on this element.
    y->SetAttributeNS("urn:a", "p:clash", "3");
    // On y the prefix p stands for urn:b, so z has to declare p as urn:a again although x did so
    // further up.
    y->AppendChild(doc->CreateElementNS("urn:a", "p:z").Ptr());
    // Without a prefix the element needs a default namespace, even though ns1 is already bound to
    // urn:d. Its child "plain" has no namespace and must switch that default off with xmlns="".
    TPtr<CElement> dflt = doc->CreateElementNS("urn:d", "dflt");
    x->AppendChild(dflt.Ptr());
    dflt->AppendChild(doc->CreateElement("plain").Ptr());

    const std::string markup = saved(*doc);
    // Each declaration stands just before the attribute that needs it. The second made-up prefix
    // is ns2, as ns1 still stands for urn:d inside y.
    EXPECT_EQ(markup,
              "<?xml version=\"1.0\"?>\n"
              "<p:x xmlns:p=\"urn:a\" xmlns:q=\"urn:c\" q:at=\"1\" xmlns:ns1=\"urn:d\" "
              "ns1:plain=\"2\">"
              "<p:y xmlns:p=\"urn:b\" xmlns:ns2=\"urn:a\" ns2:clash=\"3\"><p:z xmlns:p=\"urn:a\"/>"
              "</p:y><dflt xmlns=\"urn:d\"><plain xmlns=\"\"/></dflt></p:x>");

    TPtr<CDocument> back = new CDocument;
    ASSERT_TRUE(back->LoadEx(blockOf(markup))) << back->GetError()->Message();
    // A line holds the node type, the name, the namespace in braces and an attribute's value in
    // brackets, indented by depth. The xmlns declarations are not listed.
    EXPECT_EQ(dump(back),
              "9 #document\n"
              "  1 p:x {urn:a}\n"
              "  @2 q:at {urn:c} [1]\n"
              "  @2 ns1:plain {urn:d} [2]\n"
              "    1 p:y {urn:b}\n"
              "    @2 ns2:clash {urn:a} [3]\n"
              "      1 p:z {urn:a}\n"
              "    1 dflt {urn:d}\n"
              "      1 plain\n");
    // Saved again, the names are those the markup gave them.
    EXPECT_EQ(saved(*back), markup);
}

TEST(Saving, DeclarationsGivenAsAttributesAreUsed) {
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> top = doc->CreateElement("top");
    doc->AppendChild(top.Ptr());
    top->SetAttribute("xmlns:k", "urn:k");
    // CreateElement gives the item no namespace, just a name with a prefix. The xmlns:k attribute
    // on its parent is enough to make that writable; without it the save would end in
    // NAMESPACE_ERR, as in the UnboundPrefix case.
    top->AppendChild(doc->CreateElement("k:item").Ptr());
    const std::string markup = saved(*doc);
    EXPECT_EQ(markup, "<?xml version=\"1.0\"?>\n<top xmlns:k=\"urn:k\"><k:item/></top>");
    TPtr<CDocument> back = new CDocument;
    ASSERT_TRUE(back->LoadEx(blockOf(markup)));
    // Loading resolves the prefix, so the item now has the namespace urn:k that it lacked in the
    // tree it was saved from.
    EXPECT_EQ(dump(back), "9 #document\n  1 top\n    1 k:item {urn:k}\n");
}

}  // namespace
