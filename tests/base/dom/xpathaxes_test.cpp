#include <gtest/gtest.h>

#include <string>

#include "tests/support/xpathtest.h"

namespace {

using xpathtest::Select;

// a holds b (d, text t1, comment c1, e holding f), c, a processing instruction, g (h, text t2)
// and the text t3; a has the attributes x and y.
constexpr const char* kTree =
    "<a x=\"1\" y=\"2\"><b><d/>t1<!--c1--><e><f/></e></b><c/><?pi data?><g><h/>t2</g>t3</a>";

// What the expression gives: the labels of a node set, else the value as a string.
std::string valueLabels(CXPath& xpath, CNode* context, const std::string& expression) {
    TPtr<CXPathItem> item = xpath.Evaluate(context, expression.c_str());
    if (!item) return "error " + std::to_string(xpath.Error());
    if (item->Type() == XP_NODESET) return xpathtest::Labels(item->NodeSetPtr());
    return stringOf(item);
}

class XPathAxes : public ::testing::Test {
protected:
    TPtr<CDocument> doc = xpathtest::Document(kTree);
    // Elements of one name inside each other, texts, a comment and a prefixed name among them.
    TPtr<CDocument> nested = xpathtest::Document(
        "<a xmlns:p=\"urn:p\"><a>t1<b/><a><b/>t2<!--c--><p:b/></a></a><b>t3</b><a x=\"1\"/></a>");
    CXPath xpath;
};

// Every axis from a few context nodes, with the nodes in the order the engine gives them:
// forward axes in document order, ancestors and preceding siblings nearest first, preceding in
// reverse document order. following and preceding cover only the siblings of the context node
// and their subtrees.
TEST_F(XPathAxes, EachAxisGivesItsNodesInItsOrder) {
    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        {"/a/b/self::node()", "b"},
        {"/a/b/self::c", ""},
        {"/a/b/child::node()", "d 't1' <!--c1--> e"},
        {"/a/b/child::*", "d e"},
        {"/a/attribute::*", "@x=1 @y=2"},
        {"/a/attribute::y", "@y=2"},
        {"/a/b/parent::node()", "a"},
        {"/a/parent::node()", "/"},
        {"/a/b/e/f/ancestor::node()", "e b a /"},
        {"/a/b/e/f/ancestor::*", "e b a"},
        {"/a/b/e/f/ancestor-or-self::*", "f e b a"},
        {"/a/b/following-sibling::node()", "c ?pi g 't3'"},
        {"/a/g/preceding-sibling::node()", "?pi c b"},
        {"/a/b/descendant::node()", "d 't1' <!--c1--> e f"},
        {"/a/descendant::text()", "'t1' 't2' 't3'"},
        {"/a/b/descendant-or-self::*", "b d e f"},
        {"/descendant-or-self::*", "a b d e f c g h"},
        {"/a/b/following::node()", "c ?pi g h 't2' 't3'"},
        {"/a/b/d/following::*", "e f"},
        {"/a/g/preceding::node()", "?pi c f e <!--c1--> 't1' d b"},
        {"/a/g/preceding::*", "c f e d b"},
        {"/a/namespace::node()", ""},
        // Text and attribute nodes as the context of a step.
        {"/a/b/text()/following-sibling::node()", "<!--c1--> e"},
        {"/a/b/text()/preceding-sibling::*", "d"},
        {"/a/b/text()/descendant-or-self::node()", "'t1'"},
        {"/a/b/text()/attribute::*", ""},
        {"/a/@x/attribute::*", ""},
        {"/a/b/comment()/parent::*", "b"},
        {"/a/processing-instruction()", ""},
        {"/a/processing-instruction('pi')", ""},
        // The first node of a reverse axis is the nearest.
        {"/a/b/e/f/ancestor::*[1]", "e"},
        {"/a/g/preceding-sibling::*[1]", "c"},
        {"/a/g/preceding::node()[1]", "?pi"},
        {"/a/g/preceding::*[last()]", "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Select(xpath, doc, c.expression), c.expect) << c.expression;
    }
}

// Neither following nor preceding reaches beyond the siblings of the context node.
TEST_F(XPathAxes, FollowingAndPrecedingStayAmongSiblings) {
    TPtr<CDocument> small = xpathtest::Document("<a><b><d/></b><c/></a>");
    EXPECT_EQ(Select(xpath, small, "/a/b/d/following::*"), "");
    EXPECT_EQ(Select(xpath, small, "/a/b/following::*"), "c");
    EXPECT_EQ(Select(xpath, small, "/a/b/preceding::*"), "");
    EXPECT_EQ(Select(xpath, small, "/a/c/preceding::*"), "d b");
}

// "//" followed by a step runs as one walk; it gives the nodes of the two steps run one after
// the other (a predicate that holds for every node keeps them apart), the nodes of the first
// step each once, where they first came, whatever the order and the nesting of the context
// nodes.
TEST_F(XPathAxes, DescendantsThenAStepAsOneWalk) {
    const struct {
        const char* fused;
        const char* apart;
    } cases[] = {
        {"//b", "/descendant-or-self::node()['x']/b"},
        {"/a//a", "/a/descendant-or-self::node()['x']/a"},
        {"//a//b", "//a/descendant-or-self::node()['x']/b"},
        {"//text()", "/descendant-or-self::node()['x']/text()"},
        {"//comment()", "/descendant-or-self::node()['x']/comment()"},
        {"//*", "/descendant-or-self::node()['x']/*"},
        {"//p:*", "/descendant-or-self::node()['x']/p:*"},
        {"//node()", "/descendant-or-self::node()['x']/node()"},
        {"//@x", "/descendant-or-self::node()['x']/@x"},
        {"//a/..", "/descendant-or-self::node()['x']/a/.."},
        {"//a[2]", "/descendant-or-self::node()['x']/a[2]"},
        {"//b/parent::*", "/descendant-or-self::node()['x']/b/parent::*"},
        {"/a/a//following-sibling::*", "/a/a/descendant-or-self::node()['x']/following-sibling::*"},
        // Context nodes inside each other's walks, in document order and nearest first.
        {"//.//..//b", "//./descendant-or-self::node()['x']/../descendant-or-self::node()['x']/b"},
        {"//p:b/ancestor::*//b", "//p:b/ancestor::*/descendant-or-self::node()['x']/b"},
        {"//p:b/ancestor::*//self::*", "//p:b/ancestor::*/descendant-or-self::node()['x']/self::*"},
        {"//p:b/ancestor::*//b[1]", "//p:b/ancestor::*/descendant-or-self::node()['x']/b[1]"},
    };
    for (const auto& c : cases) {
        const std::string fused = Select(xpath, nested, c.fused);
        EXPECT_EQ(fused, Select(xpath, nested, c.apart)) << c.fused;
        EXPECT_NE(fused.find_first_not_of(' '), std::string::npos) << c.fused;
    }
    EXPECT_EQ(Select(xpath, nested, "/a//a"), "a a a");
    EXPECT_EQ(Select(xpath, nested, "//p:*"), "p:b");
    EXPECT_EQ(Select(xpath, nested, "//comment()"), "<!--c-->");
    // A node below two context nodes is listed once, where the first walk met it.
    EXPECT_EQ(Select(xpath, nested, "//a//b"), "b=t3 b b");
    EXPECT_EQ(Select(xpath, nested, "//p:b/ancestor::*//b"), "b b b=t3");
}

// The node sets between the steps of a path hold each node once, where it first came; the
// path's last step still lists a node once for each context node that reaches it. Steps that
// climb and descend again therefore give what the plain path gives, in its order.
TEST_F(XPathAxes, NodeSetsBetweenStepsHoldEachNodeOnce) {
    const struct {
        const char* repeated;
        const char* plain;
    } same[] = {
        {"//.//..//b", "//b"},
        {"//*/..//*", "//*"},
        {"//.//..//.//..//text()", "//text()"},
        {"/a/a/../a", "/a/a"},
        {"/a/*/../*/../*", "/a/*"},
        {"//b/..//b/../b", "//b/../b"},
        {"(/a/a | /a/a)/b", "/a/a/b"},
        {"count(//.//..//b)", "count(//b)"},
        {"count(/a/*/../*)", "count(/a/*)"},
    };
    for (const auto& c : same) {
        EXPECT_EQ(valueLabels(xpath, nested, c.repeated), valueLabels(xpath, nested, c.plain))
            << c.repeated;
    }
    EXPECT_EQ(valueLabels(xpath, nested, "/a/*/../*"), "a b=t3 a");
    EXPECT_EQ(valueLabels(xpath, nested, "count(//.//..//b)"), "3");
    // The last step lists a node for each context node that reaches it.
    EXPECT_EQ(valueLabels(xpath, nested, "/a/a/.."), "a a");
    EXPECT_EQ(valueLabels(xpath, nested, "//b/.."), "a a a");
    EXPECT_EQ(valueLabels(xpath, nested, "count(/a/*/..)"), "3");
}

// Paths that climb and descend again and again over a small document, as long as the code of
// an expression may grow: each step starts from the document's nodes once. Listed once for
// every way that reaches them, the nodes would multiply past 10^10 steps of the evaluator.
TEST_F(XPathAxes, RepeatedClimbingAndDescendingEnds) {
    const auto repeated = [](const char* part, int32_t times) {
        std::string path;
        for (int32_t i = 0; i < times; ++i) path += part;
        return path;
    };
    EXPECT_EQ(valueLabels(xpath, nested, repeated("//.//..", 9) + "//b"), "b=t3 b b");
    EXPECT_EQ(valueLabels(xpath, nested, "count(" + repeated("//..", 18) + "//node())"), "12");
    EXPECT_EQ(valueLabels(xpath, nested, "/a" + repeated("/*/..", 25) + "/*"), "a b=t3 a");
}

// count() of a path that ends in "//" and a step counts the walk's nodes without listing them:
// the same number as the path's node set, duplicates included, from any context and inside
// predicates; any other argument list keeps its error.
TEST_F(XPathAxes, CountingDescendantsThenAStep) {
    CNode* inner = nested->FirstChildPtr()->FirstChildPtr();
    const struct {
        const char* name;
        CNode* context;
        const char* path;
    } cases[] = {
        {"elements", nested, "//*"},
        {"named", nested, "//b"},
        {"prefixed", nested, "//p:*"},
        {"texts", nested, "//text()"},
        {"every node", nested, "//node()"},
        {"nobody", nested, "//none"},
        {"nested contexts", nested, "//a//b"},
        {"relative", inner, ".//b"},
        {"from an element", inner, "//a"},
        {"with a predicate", nested, "//a[2]"},
        {"attributes", nested, "//@x"},
        {"a step after", nested, "//a/b"},
        {"a union", nested, "//a | //b"},
        {"nested contexts, nearest first", nested, "//p:b/ancestor::*//b"},
        {"climbing between", nested, "//.//..//b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CNodeList> nodes = xpath.SelectNodes(c.context, c.path);
        ASSERT_EQ(xpath.Error(), 0u);
        const std::string count = "count(" + std::string(c.path) + ")";
        TPtr<CXPathItem> value = xpath.Evaluate(c.context, count.c_str());
        ASSERT_TRUE(value) << xpath.Error();
        EXPECT_EQ(stringOf(value), std::to_string(nodes->Length()));
    }
    // Lists of every length up to well past the walk's queue, some items with children.
    std::string markup = "<r>";
    for (int32_t length = 0; length <= 40; ++length) {
        markup += "<l>";
        for (int32_t i = 0; i < length; ++i) markup += i % 3 == 0 ? "<i>t<j/></i>" : "<i/>";
        markup += "</l>";
    }
    markup += "</r>";
    TPtr<CDocument> wide = xpathtest::Document(markup.c_str());
    CNode* list = wide->FirstChildPtr()->LastChildPtr();
    for (CNode* context : {static_cast<CNode*>(wide), list}) {
        for (const char* path : {"//*", "//i", "//j", "//text()", "//node()", "//l//i", ".//i"}) {
            SCOPED_TRACE(path);
            const std::string count = "count(" + std::string(path) + ")";
            TPtr<CXPathItem> value = xpath.Evaluate(context, count.c_str());
            ASSERT_TRUE(value) << xpath.Error();
            EXPECT_EQ(stringOf(value), std::to_string(xpath.SelectNodes(context, path)->Length()));
        }
    }
    // Inside predicates, beside the same counts taken apart.
    EXPECT_EQ(Select(xpath, nested, "//a[count(.//b) = 2]"), "a");
    EXPECT_EQ(Select(xpath, nested, "//*[count(//b) = 3]"), Select(xpath, nested, "//*"));
    EXPECT_EQ(Select(xpath, nested, "//a[count(.//b) >= count(*)]"),
              Select(xpath, nested, "//a[count(./descendant-or-self::node()['x']/b) >= count(*)]"));
    for (const char* wrong : {"count(//b, //a)", "count(1, //a)", "count(//b, 1)"}) {
        EXPECT_FALSE(xpath.Evaluate(nested, wrong)) << wrong;
        EXPECT_EQ(xpath.Error(), XPE_OPERANDS) << wrong;
    }
}

TEST_F(XPathAxes, UnknownAxisIsAnError) {
    for (const char* expression : {"/a/Namespace::x", "/a/sibling::node()", "/a/b/Child::d"}) {
        EXPECT_EQ(Select(xpath, doc, expression), "error 2807") << expression;
    }
    // An axis name far longer than any real one is refused the same way.
    const std::string longAxis = "/a/" + std::string(200, 'q') + "::x";
    EXPECT_EQ(Select(xpath, doc, longAxis.c_str()), "error 2807");
}

// Walks take no stack per level, so a document nested far deeper than any real one is read
// through.
TEST_F(XPathAxes, DeepDocumentsAreWalkedWithoutRecursion) {
    constexpr int32_t kDepth = 20000;
    TPtr<CDocument> deep = new CDocument;
    // Built from the bottom up, so that no append has ancestors to check.
    TPtr<CNode> top = deep->CreateTextNode("leaf");
    CNode* bottom = nullptr;
    for (int32_t i = 0; i < kDepth; ++i) {
        TPtr<CElement> e = deep->CreateElement("n");
        e->AppendChild(top);
        top = e.Ptr();
        if (!bottom) bottom = e;
    }
    deep->AppendChild(top);
    EXPECT_EQ(xpath.SelectNodes(deep, "//n")->Length(), uint32_t(kDepth));
    EXPECT_EQ(xpath.SelectNodes(bottom, "ancestor::n")->Length(), uint32_t(kDepth - 1));
    TPtr<CXPathItem> text = xpath.Evaluate(deep, "/n");
    ASSERT_TRUE(text);
    EXPECT_EQ(stringOf(text), "leaf");
    EXPECT_EQ(
        xpath.SelectNodes(deep->FirstChildPtr()->FirstChildPtr(), "preceding::node()")->Length(),
        0u);
}

// SelectSingleNode with the create flag builds the path's missing elements and attributes.
TEST_F(XPathAxes, CreatingMissingNodesAlongAPath) {
    TPtr<CDocument> prefs = xpathtest::Document("<prefs><window/></prefs>");
    CNode* root = prefs->FirstChildPtr();

    TPtr<CNode> made = xpath.SelectSingleNode(root, "view/size", true);
    ASSERT_TRUE(made) << xpath.Error();
    EXPECT_EQ(xpath.Error(), 0u);
    EXPECT_EQ(made->NodeName(), "size");
    EXPECT_EQ(made->ParentPtr()->NodeName(), "view");
    EXPECT_EQ(made->ParentPtr()->ParentPtr(), root);
    // A second call finds what the first one made.
    EXPECT_EQ(xpath.SelectSingleNode(root, "view/size", true), made);
    EXPECT_EQ(Select(xpath, root, "view"), "view");

    TPtr<CNode> attr = xpath.SelectSingleNode(root, "window/@left", true);
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->NodeType(), ATTRIBUTE_NODE);
    EXPECT_EQ(Select(xpath, root, "window/@*"), "@left=");
    EXPECT_EQ(xpath.SelectSingleNode(root, "window/@left", true), attr);

    // Without the flag nothing is made.
    EXPECT_FALSE(xpath.SelectSingleNode(root, "view/colour"));
    EXPECT_EQ(xpath.Error(), XPE_NONODE);
    EXPECT_EQ(Select(xpath, root, "view/*"), "size");
}

TEST_F(XPathAxes, CreatingOnTheDocumentNode) {
    TPtr<CDocument> empty = new CDocument;
    TPtr<CNode> made = xpath.SelectSingleNode(empty, "prefs/recent", true);
    ASSERT_TRUE(made) << xpath.Error();
    EXPECT_EQ(Select(xpath, empty, "/*/*"), "recent");
}

// Only an element takes attributes, and only a name can be made: anything else makes nothing
// rather than stopping the program.
TEST_F(XPathAxes, CreatingWhatCannotBeMadeMakesNothing) {
    CNode* a = doc->FirstChildPtr();
    for (const char* path : {"b/text()/@x", "b/comment()/@x", "b/zz/text()", "b/*/*/*/*"}) {
        EXPECT_FALSE(xpath.SelectSingleNode(a, path, true)) << path;
        EXPECT_EQ(xpath.Error(), XPE_NONODE) << path;
    }
    EXPECT_EQ(Select(xpath, a, "b/zz"), "zz");
    EXPECT_EQ(Select(xpath, a, "b/text()/@*"), "");
}

// A predicate that compares an attribute with a literal makes its element with that attribute;
// the predicate's own step makes nothing, so no half-made element is left behind.
TEST_F(XPathAxes, CreatingAlongAttributePredicates) {
    TPtr<CDocument> prefs =
        xpathtest::Document("<p><maps><map ext=\"doc\" type=\"w\"/></maps></p>");
    CNode* root = prefs->FirstChildPtr();
    TPtr<CNode> type = xpath.SelectSingleNode(root, "maps/map[@ext='txt']/@type", true);
    ASSERT_TRUE(type) << xpath.Error();
    EXPECT_EQ(Select(xpath, root, "maps/map/@*"), "@ext=doc @type=w @ext=txt @type=");
    EXPECT_EQ(xpath.SelectSingleNode(root, "maps/map[@ext='txt']/@type", true), type);
    TPtr<CNode> both = xpath.SelectSingleNode(root, "maps/map['a b'=@ext][@type=\"x\"]", true);
    ASSERT_TRUE(both) << xpath.Error();
    EXPECT_EQ(Select(xpath, both, "@*"), "@ext=a b @type=x");
    EXPECT_EQ(xpath.SelectNodes(root, "maps/map")->Length(), 3u);
}

// A "//", a position, a child-element comparison or a function makes nothing anywhere on the
// path, and the call fails cleanly.
TEST_F(XPathAxes, CreatingAlongOtherPathsMakesNothing) {
    const char* markup = "<p><a><font/></a><b/><c/></p>";
    for (const char* path :
         {"//font/size", "/p//font", "x/y[1]", "x/y[name='n']", "x[@e!='1']", "x[@e='1' or @e='2']",
          "x[contains(@e,'1')]", "x | y", "../x", "x[@e=$v]", "x/@*[.='1']"}) {
        SCOPED_TRACE(path);
        TPtr<CDocument> prefs = xpathtest::Document(markup);
        CNode* root = prefs->FirstChildPtr();
        TPtr<CNode> found = xpath.SelectSingleNode(root, path, true);
        EXPECT_FALSE(found && found->NodeName() != "font");
        EXPECT_EQ(xpath.SelectNodes(prefs, "//node()")->Length(), 5u);
    }
}

// Only the first context node gets the missing child: two parents do not both grow one.
TEST_F(XPathAxes, CreatingUnderTheFirstContextNodeOnly) {
    TPtr<CDocument> prefs = xpathtest::Document("<p><w/><w/></p>");
    CNode* root = prefs->FirstChildPtr();
    TPtr<CNode> made = xpath.SelectSingleNode(root, "w/size", true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ParentPtr(), root->FirstChildPtr());
    EXPECT_EQ(xpath.SelectNodes(root, "w/size")->Length(), 1u);
}

}  // namespace
