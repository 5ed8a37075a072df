// The XPath and text-template modules through scripts: XPath values of every kind, the
// evaluator, the text-type detector, the XML reader and the template processor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/errors.h"
#include "language/runtime/registry.h"
#include "tests/language/scripttest.h"
#include "tests/support/scratch.h"
#include "tests/support/xpathtest.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;
using zintratest::ScriptTest;

// One row of a case table. The out text is compared whole, so a stray blank or a reordered part in
// the body's result fails the case.
struct anXPathScript {
    const char* name;
    const char* body;
    // Held as a std::string because some rows build it at run time, joining an error constant
    // through std::to_string with literal text.
    std::string out;
};

class XPathBindings : public ScriptTest {
protected:
    // All rows share the fixture's one runtime. A script that fails to run ends this function
    // through ASSERT_TRUE, so the later rows are skipped, yet the calling test carries on with its
    // own checks; a wrong result only marks the row and the loop goes on.
    void RunCases(const std::vector<anXPathScript>& cases) {
        for (const anXPathScript& c : cases) {
            SCOPED_TRACE(c.name);
            // Without this, a body that never assigns out could pass on the text left by the row
            // before it.
            runtime->SetStrGlb("OUT", "");
            ASSERT_TRUE(Run(InDir(c.body))) << errorText;
            EXPECT_EQ(Out(), c.out);
        }
    }
};

// The kinds are told by number: 0 for no value, 1 boolean, 2 number, 3 string. Getters do not
// convert between kinds: the item of '7' answers 0 as a Number, and the item of 7 answers an empty
// String and False as a Boolean.
TEST_F(XPathBindings, ItemsHoldOneValueOfOneKind) {
    RunCases({
        {"each constructor its kind",
         "var v : CXPathItem := CXPathItem()\n"
         "var b : CXPathItem := CXPathItem(true)\n"
         "var n : CXPathItem := CXPathItem(3)\n"
         "var s : CXPathItem := CXPathItem('text')\n"
         "out := '' + v.Type + b.Type + n.Type + s.Type + ' ' + string(b.Boolean) + ' '\n"
         "out := out + n.Number + ' ' + s.String + ' ' + n.Ima + string(n.Isa(29))",
         "0123 True 3 text 89True"},
        {"a number is read signed, and comes back as a real",
         "var m : CXPathItem := CXPathItem(-1)\n"
         "var r% := m.Number\n"
         "out := '' + r + ' ' + (r * 2) + ' ' + CXPathItem(-1).Number()",
         "-1 -2 -1"},
        {"each number read is the script's own",
         "var n : CXPathItem := CXPathItem(5)\n"
         "var r% := n.Number\n"
         "var q% := n.Number\n"
         "r := r + 1\n"
         "out := '' + r + ' ' + q + ' ' + n.Number",
         "6 5 5"},
        {"a getter of another kind answers its empty value",
         "var v : CXPathItem := CXPathItem()\n"
         "var s : CXPathItem := CXPathItem('7')\n"
         "var n : CXPathItem := CXPathItem(7)\n"
         "out := '[' + v.String + n.String + ']' + v.Number + s.Number + ' '\n"
         "out := out + string(n.Boolean) + string(s.Boolean)",
         "[]00 FalseFalse"},
        {"set changes the kind",
         "var v : CXPathItem := CXPathItem()\n"
         "v.Set(12)\n"
         "out := '' + v.Type + ' ' + v.Number\n"
         "v.Set('word')\n"
         "out := out + ' ' + v.Type + ' ' + v.String\n"
         "v.Set(false)\n"
         "out := out + ' ' + v.Type + ' ' + string(v.Boolean)",
         "2 12 3 word 1 False"},
        {"a copy is an item of its own",
         "var n : CXPathItem := CXPathItem(4)\n"
         "var c : CXPathItem := CXPathItem(n)\n"
         "c.Set(9)\n"
         "out := '' + n.Number + ' ' + c.Number",
         "4 9"},
    });
}

// The error belongs to the evaluator object and describes its latest call: after 'child: :x' has
// set XPE_NOAXISSEP, parsing '1' on the same object brings it back to 0.
TEST_F(XPathBindings, TheEvaluatorNeedsADocumentOrAnElement) {
    RunCases({
        {"no context",
         "var x : CXPath := CXPath()\n"
         "var i : CXPathItem := x.Evaluate(nil, 'count(//item)')\n"
         "out := '' + x.Error + ' ' + x.IAm + ' ' + x.Ima",
         std::to_string(XPE_NOCONTEXT) + " #type 88"},
        {"a syntax error shows in the code and the error",
         "var x : CXPath := CXPath(nil)\n"
         "x.SetVars(nil)\n"
         "var code$ := x.Parse('child: :x')\n"
         "out := '' + x.Error + ' '\n"
         "code := x.Parse('1')\n"
         "out := out + x.Error",
         std::to_string(XPE_NOAXISSEP) + " 0"},
    });
}

// What a script leaves nil stays nil: the host reads the globals.
TEST_F(XPathBindings, NoContextAndNoItemGiveNil) {
    // The second argument declares copy and item as script globals, which lets the host look at
    // their cells once the script has ended. RunCases passes no declarations, so this test calls
    // Run itself.
    ASSERT_TRUE(
        Run("var none : CXPathItem\n"
            "copy := CXPathItem(none)\n"
            "var x : CXPath := CXPath()\n"
            "item := x.Evaluate(nil, 'count(//item)')\n"
            "out := '' + x.Error\n",
            "glb copy : CXPathItem\nglb item : CXPathItem\n"))
        << errorText;
    EXPECT_EQ(Out(), std::to_string(XPE_NOCONTEXT));
    // The host looks globals up in capitals, though the script spells them in small letters.
    for (const char* name : {"COPY", "ITEM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(runtime->Global(name)->val, 0u);
    }
}

// The host's document as the script's global doc. Scripts hold nodes once the node modules are
// bound; until then the test has nothing to run.
class NodeSetBindings : public XPathBindings {
protected:
    // A row without a table counts as unbound too. GTEST_SKIP and a failed ASSERT both return from
    // here at once, and GoogleTest still calls TearDown afterwards, so registered must stay false
    // until SetGlobal has succeeded.
    void SetUp() override {
        XPathBindings::SetUp();
        for (const char* module : {"CNODE", "CELEMENT", "CDOCUMENT", "CNODELIST"}) {
            const aBuiltIn* row = FindBuiltIn(module);
            if (!row || !row->table) GTEST_SKIP() << module << " is not bound";
        }
        ASSERT_TRUE(runtime->SetGlobal("DOC", "CDOCUMENT", reinterpret_cast<uintptr_t>(doc.Ptr())));
        registered = true;
    }
    void TearDown() override {
        // Built-in modules are shared by every runtime of the process: the load that the
        // registration made is given back.
        if (registered) {
            // The global goes before the load of its module, and both go before the base TearDown,
            // while the runtime is still there to take the calls.
            runtime->ReleaseGlb("DOC");
            runtime->releaseModB("CDOCUMENT");
        }
        XPathBindings::TearDown();
    }
    // Every script must declare doc again to see the registered global. Unlike RunCases, the body
    // is run as written, without InDir, so these rows cannot name files under DIR.
    void RunOnDoc(const std::vector<anXPathScript>& cases) {
        for (const anXPathScript& c : cases) {
            SCOPED_TRACE(c.name);
            runtime->SetStrGlb("OUT", "");
            ASSERT_TRUE(Run(c.body, "glb doc : CDocument\n")) << errorText;
            EXPECT_EQ(Out(), c.out);
        }
    }

    // The global is given the bare address, so the fixture keeps this reference. Members are
    // destroyed only after TearDown, hence the document outlives the global that points to it.
    TPtr<CDocument> doc = xpathtest::Document(
        "<list><item id=\"a\">1</item><item id=\"b\">2</item><item id=\"c\">3</item></list>");
    bool registered = false;
};

// Three items halved give 1.5, which an integer division would not. The set without 'b' has kind 4
// and 2 nodes, against 3 for '//item'. From node b, string(.) gives 2 and the path through its
// parent gives c; an item made of that node is again kind 4, with 1 node, hence "2c 41".
TEST_F(NodeSetBindings, NodeSetsAndCountsOfAHostsDocument) {
    RunOnDoc({
        {"count() as a real",
         "var x : CXPath := CXPath()\n"
         "var n% := x.Evaluate(doc, 'count(//item)').Number\n"
         "out := '' + (n / 2)",
         "1.5"},
        {"a node set",
         "var x : CXPath := CXPath()\n"
         "var set : CXPathItem := x.Evaluate(doc, \"//item[@id != 'b']\")\n"
         "out := '' + set.Type + ' ' + set.NodeSet.Length + ' ' + x.SelectNodes(doc, "
         "'//item').Length",
         "4 2 3"},
        {"one node, and the nodes around it",
         "var x : CXPath := CXPath()\n"
         "var b : CNode := x.SelectSingleNode(doc, \"//item[@id='b']\", false)\n"
         "out := x.Evaluate(b, 'string(.)').String + x.Evaluate(b, "
         "'string(../item[3]/@id)').String\n"
         "var one : CXPathItem := CXPathItem(b)\n"
         "out := out + ' ' + one.Type + one.NodeSet.Length",
         "2c 41"},
        {"a text node is no context",
         "var x : CXPath := CXPath()\n"
         "var text : CNode := x.SelectSingleNode(doc, '//item/text()', false)\n"
         "var none : CNode := x.SelectSingleNode(text, '..', false)\n"
         "out := '' + x.Error",
         std::to_string(XPE_NOCONTEXT)},
        {"a mouse event's related target",
         "var x : CXPath := CXPath()\n"
         "var e : CMouseEvent := CMouseEvent()\n"
         "e.InitMouseEvent('click', true, true, 1, 0, 0, 0, 0, false, false, false, false, 0, "
         "x.SelectSingleNode(doc, '//item', false))\n"
         "out := x.Evaluate(e.RelatedTarget, 'string(@id)').String",
         "a"},
    });
}

TEST_F(XPathBindings, TextTypesAreTold) {
    // The byte order mark and the declaration come before the root, and the type must still be
    // told. The last hex escape ends only because '<' is no hex digit; a letter from a to f there
    // would be read into it.
    WriteText(dir / "page.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<r/>");
    WriteText(dir / "page.html", "\n\n   <Html><body></body></Html>");
    // One string argument is the text itself, two are a file name and a list of folders parted by
    // semicolons: page.html is found in the second folder. HTML gives 3 and XML 4, while '<a/>'
    // gives 1 like a plain word. A missing file gives 0, and so does a CFile the script has
    // already opened, though an unopened one is read.
    RunCases({
        {"from texts",
         "var t : CTXTType := CTXTType()\n"
         "out := '' + t.Type('  <HTML><body>') + t.Type('<abcd/>') + t.Type('word') + t.Type('')\n"
         "out := out + t.Type('<a/>')",
         "34111"},
        {"from files",
         "var t : CTXTType := CTXTType()\n"
         "out := '' + t.Type('DIR/page.xml', '') + t.Type('page.html', 'DIR/none;DIR/')\n"
         "out := out + t.Type('DIR/none.xml', '') + t.Type(CFile('DIR/page.html'))\n"
         "var f : CFile := CFile('DIR/page.xml')\n"
         "f.OpenInput\n"
         "out := out + t.Type(f) ",
         "43030"},
    });
}

// The file has two top-level elements with a comment between them, so getXML succeeds twice and
// then answers False.
TEST_F(XPathBindings, TheXMLReaderCutsElementsAndReportsDamage) {
    WriteText(dir / "two.xml", "<a x='1'><b/></a>\n<!-- c --><c/>\n");
    WriteText(dir / "bad.xml", "text");
    // False alone does not tell the end from a failure: Error stays 0 when the elements run out
    // and is set for damage. A reader made from a file name can read at once, but one made from a
    // CFile that was not opened reports errReaderNotOpen.
    RunCases({
        {"element by element",
         "var r : CXMLFile := CXMLFile('DIR/two.xml', '')\n"
         "out := string(r.getXML(nil)) + string(r.getXML(nil)) + string(r.getXML(nil)) + ' '\n"
         "out := out + r.Error + ' ' + r.Ima",
         "TrueTrueFalse 0 99"},
        {"a damaged file",
         "var r : CXMLFile := CXMLFile('DIR/bad.xml', '')\n"
         "out := string(r.getXML(nil)) + ' ' + r.Error",
         "False " + std::to_string(errXMLRead)},
        {"a file that is not open",
         "var r : CXMLFile := CXMLFile(CFile('DIR/two.xml'))\n"
         "out := string(r.getXML(nil)) + ' ' + r.Error",
         "False " + std::to_string(errReaderNotOpen)},
    });
}

TEST_F(XPathBindings, ATemplateIsExpanded) {
    // The SET line defines who and leaves no line of its own in the output; the count runs over
    // the template's own document, whose two item elements give the 2.
    WriteText(dir / "report.xml",
              "<t script='/t/run'><run>$#SET who(world)\n"
              "Hello $?who$$: $!count(/t/item)$$ items</run><item/><item/></t>");
    // Evaluate('') expands the same run element as Evaluate('/t/run'). A missing template shows
    // only when it is evaluated, as False.
    RunCases({
        {"expanded and written",
         "var x : CXText := CXText('DIR/report.xml', nil)\n"
         "out := string(x.Evaluate('')) + string(x.Output('DIR/out.txt', false))\n"
         "out := out + string(x.Evaluate('/t/run')) + string(x.Output('DIR/twice.txt', false))\n"
         "x.ClearOutput\n"
         "out := out + string(x.Output('DIR/none.txt', false)) + ' ' + x.Ima",
         "TrueTrueTrueTrueTrue 96"},
        {"a template that cannot run",
         "var x : CXText := CXText('DIR/missing.xml', nil)\n"
         "out := string(x.Evaluate('/t/run'))",
         "False"},
    });
    EXPECT_EQ(ReadText(dir / "out.txt"), "Hello world: 2 items\r\n");
    // Output does not empty what it writes: the second Evaluate adds to the first, so this file
    // holds the line twice.
    EXPECT_EQ(ReadText(dir / "twice.txt"), "Hello world: 2 items\r\nHello world: 2 items\r\n");
    // After ClearOutput there is nothing to write, and Output still answers True.
    EXPECT_EQ(ReadText(dir / "none.txt"), "");
}

}  // namespace
