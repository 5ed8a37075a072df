// The DOM's classes through scripts: documents built, searched, saved and loaded again; nodes,
// attributes, maps and lists; and the calls that must fail cleanly rather than end the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/core/errors.h"
#include "base/core/strlist.h"
#include "base/dom/document.h"
#include "language/runtime/registry.h"
#include "tests/language/scripttest.h"
#include "tests/support/scratch.h"

namespace {

using zintratest::ScriptTest;

// Runs small scripts against the DOM classes and compares the text each one builds in out with an
// expected text. Several tests keep their scripts in a table, a name, a script and its output per
// row, and go through the rows in order. Longer scripts are joined first from a shared opening
// that builds the book document. One test goes another way and calls a constructor natively on
// stack cells laid out by hand. Because results are joined into one string, a wrong answer shows
// by its position.
struct aDomScript {
    const char* name;
    // Borrowed: a row that points into a std::string is good only while that string lives, so the
    // joined scripts are locals declared before the table.
    const char* body;
    const char* out;
};

class DomBindings : public ScriptTest {
protected:
    // A script that fails to run ends this loop but not the calling test, since a gtest ASSERT
    // returns only from the function it stands in. A wrong output is reported and the loop goes
    // on.
    void RunCases(const aDomScript* cases, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            const aDomScript& c = cases[k];
            SCOPED_TRACE(c.name);
            // InDir puts the scratch directory in place of DIR, so DIR/d.xml in a script is the
            // file a test reads as d.xml in dir.
            ASSERT_TRUE(Run(InDir(c.body))) << errorText;
            EXPECT_EQ(Out(), c.out);
        }
    }
};

// A document of a book element with three pages, each with an id, and a closing comment.
constexpr const char* kBook =
    "var doc : CDocument := CDocument()\n"
    "var root : CElement := doc.CreateElement('book')\n"
    "var page : CElement\n"
    "var i# := 0\n"
    "doc.AppendChild(root)\n"
    "while i < 3 do\n"
    "  page := doc.CreateElement('page')\n"
    "  page.SetAttribute('id', 'p' + i)\n"
    "  root.AppendChild(page)\n"
    "  i := i + 1\n"
    "endwhile\n"
    "root.AppendChild(doc.CreateComment('end'))\n";

TEST_F(DomBindings, DocumentsAreBuiltSearchedSavedAndLoaded) {
    const std::string book = kBook;
    // '*' over the document finds book and its three pages but not the comment, hence 4 and 3.
    // ChildNodes counts the comment too, so it gives 4, and the last child has type 8. No page has
    // the id p9, so valid prints False.
    const std::string built =
        book +
        "var all : CNodeList := doc.GetElementsByTagName('*')\n"
        "var pages : CNodeList := root.GetElementsByTagName('page')\n"
        "out := '' + all.Length + ' ' + pages.Length + ' ' + all.Item(0).NodeName + ' '\n"
        "out := out + doc.GetElementById('p1').GetAttribute('id') + ' '\n"
        "out := out + root.ChildNodes.Length + ' ' + root.LastChild.NodeType + ' '\n"
        "out := out + doc.DocumentElement.TagName + ' ' + string(valid(doc.GetElementById('p9')))";
    // page still holds the last page made by the loop, so the text goes into p2. Its '<' must be
    // escaped on saving and come back on loading. The loaded copy is then saved through a CFile
    // and loaded into a third document.
    const std::string saved =
        book +
        "var copy : CDocument := CDocument()\n"
        "var other : CDocument := CDocument()\n"
        "page.AppendChild(doc.CreateTextNode('a<b'))\n"
        "out := string(doc.Save('DIR/d.xml')) + string(copy.Load('DIR/d.xml')) + ' '\n"
        "out := out + copy.GetElementsByTagName('page').Length + ' '\n"
        "out := out + copy.GetElementById('p2').FirstChild.NodeValue + ' '\n"
        "out := out + string(copy.SaveEx(CFile('DIR/e.xml')))\n"
        "out := out + string(other.LoadEx(CFile('DIR/e.xml'))) + ' '\n"
        "out := out + other.DocumentElement.LastChild.NodeValue";
    const std::string blocked = book +
                                "var block : CBlock := CBlock()\n"
                                "var copy : CDocument := CDocument()\n"
                                "out := string(doc.SaveEx(block)) + string(copy.LoadEx(block))\n"
                                "out := out + ' ' + copy.GetElementsByTagName('page').Length\n"
                                "out := out + ' ' + copy.GetElementById('p1').GetAttribute('id')";
    // The space in 'a b' gives code 5, and the xml prefix with a foreign namespace gives 14, both
    // the DOM's own exception numbers. The 0 printed after the 5 shows that reading Error leaves
    // no code behind for GetError.
    const aDomScript cases[] = {
        {"built and searched by tag and id", built.c_str(), "4 3 book p1 4 8 book False"},
        {"an invalid name refused",
         "var doc : CDocument := CDocument()\n"
         "var e : CElement := doc.CreateElement('a b')\n"
         "out := string(valid(e)) + ' ' + doc.Error + ' ' + doc.GetError.Code\n"
         "e := doc.CreateElementNS('urn:x', 'xml:a')\n"
         "out := out + ' ' + string(valid(e)) + ' ' + doc.GetError.Code",
         "False 5 0 False 14"},
        {"saved to files and loaded again", saved.c_str(), "TrueTrue 3 a<b TrueTrue end"},
        {"saved to a block and loaded again", blocked.c_str(), "TrueTrue 3 p1"},
    };
    RunCases(cases, std::size(cases));
    // Must follow RunCases, whose third row writes this file. The comparison is exact: a CR LF
    // after the declaration, then no white space between elements, and short tags for the empty
    // pages.
    EXPECT_EQ(tltest::ReadText(dir / "d.xml"),
              "<?xml version=\"1.0\"?>\r\n<book><page id=\"p0\"/><page id=\"p1\"/>"
              "<page id=\"p2\">a&lt;b</page><!--end--></book>");
}

// In the row of node kinds, casting a CDATA section to CText leaves Ima at 68, so the object keeps
// its own type. The type 65537 comes out as 1, an element, which is what 16 bits keep of it. The
// run 7115 is 7, 11 and 5: processing instruction, fragment and entity reference.
TEST_F(DomBindings, NodesAttributesMapsAndLists) {
    const std::string book = kBook;
    // m is taken before lang is added and still reports 2 attributes, so the map follows the
    // element. Item(2) is one past the end and gives null. A missing attribute reads as an empty
    // text by name, but as null when asked for by index.
    const std::string attributes =
        book +
        "var m : CNamedNodeMap := page.Attributes\n"
        "var a : CAttr := doc.CreateAttribute('lang')\n"
        "a.Value('en')\n"
        "page.SetAttributeNode(a)\n"
        "out := '' + m.Length + ' ' + m.Item(1).NodeName + ' ' + string(valid(m.Item(2))) + ' '\n"
        "out := out + a.OwnerElement.TagName + ' ' + page.GetAttribute('lang') + ' ['\n"
        "out := out + page.GetAttribute('none') + '] ' + "
        "string(valid(page.GetAttributeNodeByNdx(9)))\n"
        "out := out + ' ' + m.GetNamedItem('id').NodeValue + ' ' + string(a.IsId) + "
        "string(a.Specified)";
    // copy starts with root's four children and grows to 5 with the text node; appending nil adds
    // nothing. kids stays at 4, so the copy grows without touching the element.
    const std::string lists =
        book +
        "var kids : CNodeList := root.ChildNodes\n"
        "var copy : CNodeList := CNodeList(kids)\n"
        "copy.Append(doc.CreateTextNode('t'))\n"
        "copy.Append(nil)\n"
        "out := '' + kids.Length + ' ' + copy.Length + ' ' + kids.Item(3).NodeName + ' '\n"
        "out := out + string(valid(kids.Item(4))) + ' ' + CNodeList(nil).Length + ' '\n"
        "out := out + CNodeList().Length + ' ' + CNamedNodeMapItem(root).GetNode.NodeName";
    // The character data goes from hello to hello world, gains a leading '>', and then has its h
    // replaced by H. SplitText(6) keeps the first six characters and moves ' world' to a new node.
    // The offset 99 gives an empty text and code 1, the DOM's index error.
    const aDomScript cases[] = {
        {"attributes and their map", attributes.c_str(),
         "2 lang False page en [] False p2 FalseFalse"},
        {"node lists", lists.c_str(), "4 5 #comment False 0 0 book"},
        {"character data",
         "var doc : CDocument := CDocument()\n"
         "var t : CText := doc.CreateTextNode('hello')\n"
         "var rest : CText\n"
         "t.AppendData(' world')\n"
         "t.InsertData(0, '>')\n"
         "t.ReplaceData(1, 1, 'H')\n"
         "out := t.Data + '|' + t.SubstringData(1, 5) + '|' + t.Length + '|'\n"
         "rest := t.SplitText(6)\n"
         "out := out + t.Data + '|' + rest.Data + '|' + t.SubstringData(99, 1) + '|'\n"
         "out := out + doc.GetError.Code",
         ">Hello world|Hello|13|>Hello| world||1"},
        {"namespaces and the implementation",
         "var ns : CNamespace := CNamespace()\n"
         "var imp : CDOMImplementation := CDOMImplementation()\n"
         "var d : CDocument\n"
         "out := ns.GetNamespaceURI('xml') + ' ' + string(ns.AddNamespace('p', '', false)) + '['\n"
         "out := out + ns.GetPrefix('urn:none') + '] ' + string(valid(imp.GetNamespace))\n"
         "imp.SetNamespace(ns)\n"
         "out := out + string(valid(imp.GetNamespace)) + string(imp.HasFeature('xml', '1.0'))\n"
         "d := imp.CreateDocument('urn:r', 'root', imp.CreateDocumentType('root', '', ''))\n"
         "out := out + ' ' + d.DocumentElement.TagName + ' ' + d.DocType.NodeName\n"
         "imp.setError(3, 'a message', 7)\n"
         "imp.clearError",
         "http://www.w3.org/XML/1998/namespace False[] FalseTrueTrue root root"},
        {"node kinds and their types",
         "var doc : CDocument := CDocument()\n"
         "var c : CCDATASection := doc.CreateCDATASection('x')\n"
         "var t : CText := c : CText\n"
         "var n : CNode := doc.CreateNode(65537, 'made', '')\n"
         "out := '' + doc.Ima + doc.IAm + string(doc.Isa(60)) + ' ' + t.Ima + string(t.Isa(66))\n"
         "out := out + ' ' + n.NodeType + n.NodeName + ' ' + doc.CreateProcessingInstruction('pi', "
         "'d').NodeType\n"
         "out := out + doc.CreateDocumentFragment.NodeType + "
         "doc.CreateEntityReference('r').NodeType\n"
         "out := out + ' ' + CEntity('e').NodeType + ' ' + string(doc.GetError.Id = "
         "doc.GetError.Id)",
         "73#typeTrue 68True 1made 7115 6 True"},
        {"events made by name",
         "out := string(valid(CDocument:CreateEventA('mouseevent')))\n"
         "out := out + string(valid(CDocument:CreateEventA('Bogus')))",
         "TrueFalse"},
        {"static name checks",
         "out := string(CNode:invalidChar('a b')) + string(CNode:invalidChar('ab'))\n"
         "out := out + string(CNode:malformedQName('urn:x', 'xml:a'))",
         "TrueFalseTrue"},
    };
    RunCases(cases, std::size(cases));
}

// Calls the library refuses, and objects whose owners are gone: each answers null, false or an
// empty text, and the process goes on.
TEST_F(DomBindings, FaultsLeaveTheProcessRunning) {
    // Assigning a new CDocument to doc drops the script's reference to the old one while its nodes
    // are still held. In the first row the nodes lose their owner document, but e keeps its parent
    // r and still takes attributes and children. In the second the map keeps its one attribute, so
    // the first removal succeeds and the second finds nothing. Code 9 is the DOM's not-supported
    // error.
    const aDomScript cases[] = {
        {"a node used after its document was dropped",
         "var doc : CDocument := CDocument()\n"
         "var root : CElement := doc.CreateElement('r')\n"
         "var e : CElement := doc.CreateElement('e')\n"
         "var t : CText := doc.CreateTextNode('t')\n"
         "doc.AppendChild(root)\n"
         "root.AppendChild(e)\n"
         "doc := CDocument()\n"
         "out := string(valid(e.OwnerDocument)) + string(valid(root.OwnerDocument)) + ' '\n"
         "out := out + e.ParentNode.NodeName + ' ' + string(valid(root.ParentNode)) + ' '\n"
         "e.SetAttribute('k', 'v')\n"
         "out := out + e.GetAttribute('k') + ' ' + string(valid(e.AppendChild(t))) + ' '\n"
         "out := out + root.GetElementsByTagName('*').Length + ' ' + t.SubstringData(9, 1) + '|'\n"
         "out := out + string(valid(root.AppendChild(root)))",
         "FalseFalse r False v True 2 |False"},
        {"an attribute used after its element was dropped",
         "var doc : CDocument := CDocument()\n"
         "var e : CElement := doc.CreateElement('e')\n"
         "var a : CAttr\n"
         "var m : CNamedNodeMap\n"
         "e.SetAttribute('id', 'x')\n"
         "a := e.GetAttributeNode('id')\n"
         "m := e.Attributes\n"
         "e := doc.CreateElement('other')\n"
         "doc := CDocument()\n"
         "a.Value('y')\n"
         "out := string(valid(a.OwnerElement)) + ' ' + a.Value + ' ' + m.Length + ' '\n"
         "out := out + string(valid(m.RemoveNamedItem('id'))) + "
         "string(valid(m.RemoveNamedItem('id')))",
         "False y 1 TrueFalse"},
        {"unsupported members",
         "var doc : CDocument := CDocument()\n"
         "var e : CElement := doc.CreateElement('e')\n"
         "var t : CText := doc.CreateTextNode('t')\n"
         "var a : CAttr := doc.CreateAttribute('a')\n"
         "out := string(valid(doc.ImportNode(e, true))) + string(valid(doc.AdoptNode(e)))\n"
         "out := out + string(valid(doc.RenameNode(e, '', 'f'))) + "
         "string(valid(doc.CreateEntity))\n"
         "out := out + string(valid(doc.CreateNode(6, 'x', ''))) + ' ' + doc.GetError.Code + ' '\n"
         "doc.NormalizeDocument\n"
         "out := out + string(t.IsElementContentWhitespace) + '[' + t.WholeText + ']'\n"
         "out := out + string(valid(t.ReplaceWholeText('x'))) + "
         "string(valid(e.SetAttributeNodeNS(a)))\n"
         "e.SetIdAttributeNS('', 'id', true)\n"
         "e.SetIdAttributeNode(a, true)\n"
         "out := out + ' ' + doc.GetError.Code + ' ' + string(doc.LoadHTML(nil, 'a', 'b'))",
         "FalseFalseFalseFalseFalse 9 False[]FalseFalse 9 False"},
        {"nodes without a document and objects of nothing",
         "var ent : CEntity := CEntity('e')\n"
         "var doc : CDocument := CDocument()\n"
         "var f : CFile\n"
         "var t : CText := doc.CreateTextNode('t')\n"
         "var copy : CText := t.CloneNode(false) : CText\n"
         "t := doc.CreateTextNode('other')\n"
         "doc := CDocument()\n"
         "out := string(valid(ent.AppendChild(CEntity('f')))) + string(valid(ent.OwnerDocument))\n"
         "out := out + ' ' + copy.SubstringData(5, 1) + '|' + string(valid(copy.SplitText(9)))\n"
         "out := out + ' ' + string(doc.LoadEx(f)) + string(doc.SaveEx(f)) + string(doc.Save(''))\n"
         "out := out + string(doc.DispatchEvent(CAtom())) + string(valid(doc.AppendChild(nil)))\n"
         "out := out + string(valid(CNamedNodeMapItem(nil).GetNode))\n"
         "out := out + string(valid(CNodeList(CNodeList(nil)).Item(0)))",
         "FalseFalse |False FalseFalseFalseFalseFalseFalseFalse"},
    };
    RunCases(cases, std::size(cases));
}

// A file of 4 GiB - 1 bytes (sparse, so it costs no disk) leaves no room for the NUL after its
// text: LoadHTML refuses it as too large rather than ending the process.
TEST_F(DomBindings, LoadHTMLRefusesAFileOfTheLargestSize) {
    const std::string big = dir / "big.html";
    tltest::WriteText(big, "");
    // The size is 4294967295; one byte more for the NUL makes 4294967296, which a 32-bit count
    // cannot hold.
    std::filesystem::resize_file(big, UINT32_MAX);
    ASSERT_TRUE(
        Run(InDir("var doc : CDocument := CDocument()\n"
                  "out := string(doc.LoadHTML('DIR/big.html')) + ' ' + doc.Error")))
        << errorText;
    EXPECT_EQ(Out(), "False " + std::to_string(errFileTooLarge));
}

// Scripts cannot name a list as such until the list classes are bound: the node-list
// constructor over a list is called here on cells made by hand. A list of texts gives no
// nodes; a node's own list gives its children.
TEST(DomListBinding, ANodeListOverAnyListTakesOnlyNodes) {
    const aSlot& fromList = FindBuiltIn("CNODELIST")->table->slots[1];
    // The slot is picked by position, so this stops the test if the table is reordered, before the
    // cells reach a different native function.
    ASSERT_STREQ(fromList.params[0], "CList");
    TPtr<CStrList> texts = new CStrList;
    texts->StrInsert("a", atTail);
    texts->StrInsert("b", atTail);
    TPtr<CDocument> doc = new CDocument;
    TPtr<CElement> root = doc->CreateElement("r");
    root->AppendChild(doc->CreateElement("a"));
    root->AppendChild(doc->CreateComment("b"));
    // The raw pointers stay good because the TPtrs above hold the objects. Under root both the
    // element and the comment count as nodes.
    const struct {
        CList* list;
        uint32_t length;
    } cases[] = {{texts.Ptr(), 0}, {root.Ptr(), 2}};
    for (const auto& c : cases) {
        // A hand-made stack: sp starts at cells[0], the argument goes into cells[1], and the
        // constructor must leave its result in that same cell with sp unmoved.
        aVar cells[3];
        aVar* sp = cells;
        // A reference for the cell, apart from the one the TPtr holds: the call puts its result in
        // the cell, and texts is used again after the loop.
        c.list->RegRef();
        (++sp)->typ = tCom;
        // Cast to CAtom* first because the cell is read back as a CAtom*, and a base class need
        // not share its derived object's address.
        sp->val = reinterpret_cast<uintptr_t>(static_cast<CAtom*>(c.list));
        ASSERT_EQ(fromList.native(sp), 0);
        ASSERT_EQ(sp, cells + 1);
        auto* made = reinterpret_cast<CAtom*>(sp->val);
        ASSERT_TRUE(made && made->Isa(iNodeList));
        EXPECT_EQ(static_cast<CNodeList*>(made)->Length(), c.length);
        // Gives up the cell's reference to the new list, which no TPtr holds.
        sp->Release();
    }
    // Both texts are still in the source list: it was read, not emptied.
    EXPECT_EQ(texts->Number(), 2);
}

}  // namespace

namespace {

// A document node is a tree, and a tree a list, but the procedures of lists and trees neither
// take from nor add to a document's nodes: the document keeps pointers to them.
TEST_F(DomBindings, ListAndTreeProceduresLeaveDocumentsAlone) {
    // The bodies go on from the book script and use its doc and root. The 4 in the outputs is
    // three pages and the comment, so a refused call that still took or added a child would change
    // it.
    const aDomScript cases[] = {
        {"flushed document",
         "var none : CElement\n"
         "doc.Flush\n"
         "root := none\n"
         "out := doc.DocumentElement.NodeName + ' ' + doc.DocumentElement.ChildNodes.Length",
         "book 4"},
        {"children removed, flushed and replaced",
         "var first : CNode := root.FirstChild\n"
         "var it : CItem := root.Remove(3, false)\n"
         "root.Flush\n"
         "root.GotoHead\n"
         "out := '' + valid(it) + root.Replace(doc.CreateElement('x')) + ' '\n"
         "out := out + first.ParentNode.NodeName + ' ' + root.ChildNodes.Length",
         "FalseFalse book 4"},
        {"a node taken out of its tree",
         "var first : CNode := root.FirstChild\n"
         "out := '' + valid(first.RemoveThis(1)) + ' ' + root.ChildNodes.Length",
         "False 4"},
        {"nodes added by list and tree procedures",
         "var list : CList := CList()\n"
         "var tree : CTree := CTree()\n"
         "var loose : CElement := doc.CreateElement('loose')\n"
         "out := '' + list.Insert(loose, 3) + root.Insert(doc.CreateElement('y'), 3)\n"
         "out := out + root.AddChild(loose, 3) + tree.AddChild(doc, 3) + ' ' + list.Number",
         "FalseFalseFalseFalse 0"},
    };
    // RunCases is not used here because the book script must go in front of each body.
    for (const aDomScript& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run(std::string(kBook) + c.body)) << errorText;
        EXPECT_EQ(Out(), c.out);
    }
}

}  // namespace
