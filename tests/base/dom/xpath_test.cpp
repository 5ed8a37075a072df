#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/core/block.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "tests/support/xpathtest.h"

namespace {

using xpathtest::Labels;
using xpathtest::Select;

// ---- values ----

TEST(XPathValue, ConversionsOfEveryType) {
    TPtr<CNodeList> empty = new CNodeList;
    TPtr<CDocument> doc = xpathtest::Document("<r><n> 12abc</n><n>x</n></r>");
    TPtr<CNodeList> two = new CNodeList;
    for (CNode* n = doc->FirstChildPtr()->FirstChildPtr(); n; n = n->NextSiblingPtr()) {
        two->Append(n);
    }
    TPtr<CXPathItem> marker = new CXPathItem;
    {
        TPtr<CXPathStack> stack = new CXPathStack;
        marker = stack->PushL();
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        TPtr<CXPathItem> item;
        bool boolean;
        double number;
        const char* string;
    } cases[] = {
        {new CXPathItem(true), true, 1, "true"},
        {new CXPathItem(false), false, 0, "false"},
        {new CXPathItem(1.0), true, 1, "1"},
        {new CXPathItem(0.5), true, 0.5, "0.5"},
        {new CXPathItem(-2.25), true, -2.25, "-2.25"},
        {new CXPathItem(100000.0), true, 100000, "100000"},
        // "%G": six significant digits, exponent form from 1E+06 and below 1E-04.
        {new CXPathItem(1000000.0), true, 1000000, "1E+06"},
        {new CXPathItem(1500000.0), true, 1500000, "1.5E+06"},
        {new CXPathItem(123456789.0), true, 123456789, "1.23457E+08"},
        {new CXPathItem(0.0001), true, 0.0001, "0.0001"},
        {new CXPathItem(0.00001), true, 0.00001, "1E-05"},
        {new CXPathItem(1.0 / 3), true, 1.0 / 3, "0.333333"},
        {new CXPathItem(0.0), false, 0, "0"},
        {new CXPathItem(-0.0), false, -0.0, "0"},
        {new CXPathItem(nan), false, nan, "0"},
        {new CXPathItem(inf), true, inf, "INF"},
        {new CXPathItem(-inf), true, -inf, "-INF"},
        {new CXPathItem("abc"), true, 0, "abc"},
        {new CXPathItem("  12abc"), true, 12, "  12abc"},
        {new CXPathItem("-3.5e2x"), true, -350, "-3.5e2x"},
        {new CXPathItem(""), false, 0, ""},
        {new CXPathItem(static_cast<const char*>(nullptr)), false, 0, ""},
        // A node set converts through its first node in list order.
        {new CXPathItem(two), true, 12, " 12abc"},
        {new CXPathItem(empty), false, 0, ""},
        {new CXPathItem(TPtr<CNodeList>()), false, 0, ""},
        {marker, false, 0, ""},
    };
    for (const auto& c : cases) {
        const std::string at = stringOf(c.item) + " (type " + std::to_string(c.item->Type()) + ")";
        TPtr<CXPathItem> b = convertToBoolean(c.item);
        TPtr<CXPathItem> n = convertToNumber(c.item);
        TPtr<CXPathItem> s = convertToString(c.item);
        ASSERT_EQ(b->Type(), XP_BOOLEAN);
        ASSERT_EQ(n->Type(), XP_NUMBER);
        ASSERT_EQ(s->Type(), XP_STRING);
        EXPECT_EQ(b->Boolean(), c.boolean) << at;
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(n->Number())) << at;
        } else {
            EXPECT_EQ(n->Number(), c.number) << at;
        }
        EXPECT_EQ(s->String(), c.string) << at;
        EXPECT_NE(s, c.item) << "a conversion makes a new item";
    }
    EXPECT_FALSE(booleanOf(nullptr));
}

TEST(XPathValue, ItemsAndTheirFields) {
    TPtr<CDocument> doc = xpathtest::Document("<r><a/><b/></r>");
    CNode* r = doc->FirstChildPtr();
    TPtr<CNodeList> nodes = new CNodeList;
    nodes->Append(r->FirstChildPtr());
    nodes->Append(r->LastChildPtr());

    TPtr<CXPathItem> set = new CXPathItem(nodes);
    EXPECT_EQ(set->Type(), XP_NODESET);
    EXPECT_EQ(set->NodeSet(), nodes) << "the list is shared";
    EXPECT_EQ(set->Size(), 2u);
    EXPECT_EQ(set->Position(), 1u);
    EXPECT_EQ(set->NodePtr(), r->FirstChildPtr());
    EXPECT_EQ(set->Direction(), dirForward);

    // A copy has a list of its own, with the same nodes.
    TPtr<CXPathItem> copy = new CXPathItem(set);
    EXPECT_NE(copy->NodeSet(), nodes);
    EXPECT_EQ(Labels(copy->NodeSet()), "a b");
    copy->NodeSet()->Append(r);
    EXPECT_EQ(nodes->Length(), 2u);

    TPtr<CXPathItem> context = new CXPathItem(TPtr<CNode>(r));
    EXPECT_EQ(context->Type(), XP_NODESET);
    EXPECT_EQ(Labels(context->NodeSet()), "r");
    EXPECT_EQ(context->Position(), 1u);
    EXPECT_EQ(context->Size(), 1u);

    TPtr<CXPathItem> empty = new CXPathItem(TPtr<CNodeList>(new CNodeList));
    EXPECT_EQ(empty->Position(), 0u);
    EXPECT_EQ(empty->Size(), 0u);

    // Set changes the type and leaves the context fields; clear() drops the stale values.
    TPtr<CXPathItem> item = new CXPathItem(std::string(5000, 'x'));
    EXPECT_EQ(item->String().size(), 5000u);
    item->Set(2.5);
    item->Set(true);
    EXPECT_TRUE(item->Boolean());
    item->Set(nodes);
    item->clear();
    EXPECT_EQ(item->NodeSet(), nodes);
    item->Set("text");
    item->clear();
    EXPECT_EQ(item->String(), "text");
    EXPECT_EQ(item->NodeCount(), 0u);
}

TEST(XPathValue, StackPushesAndPopsAtTheTop) {
    TPtr<CXPathStack> stack = new CXPathStack;
    stack->PushD(1);
    stack->PushS("two");
    TPtr<CXPathItem> shared = stack->PushB(true);
    EXPECT_EQ(stack->Number(), 3);
    EXPECT_EQ(stack->TypeAtTOS(), XP_BOOLEAN);
    EXPECT_TRUE(stack->BoolAtTOS());
    // SetTOS changes the item in place, seen by every holder.
    stack->SetTOS(7.0);
    EXPECT_EQ(shared->Type(), XP_NUMBER);
    EXPECT_EQ(shared->Number(), 7);
    stack->Dup();
    EXPECT_EQ(stack->Number(), 4);
    EXPECT_NE(stack->ItemAtTOS(), shared);
    EXPECT_EQ(stack->DblAtTOS(), 7);
    stack->Pop();
    EXPECT_EQ(stack->Pop(), shared);
    EXPECT_STREQ(stack->StrAtTOS(), "two");
    stack->Pop();
    EXPECT_EQ(stack->Pop()->Number(), 1);
    EXPECT_TRUE(stack->IsEmpty());

    // An empty stack throws the engine's error number.
    for (auto read : {+[](CXPathStack& s) { s.Pop(); }, +[](CXPathStack& s) { s.TypeAtTOS(); },
                      +[](CXPathStack& s) { s.Dup(); }, +[](CXPathStack& s) { s.SetTOS(true); }}) {
        try {
            read(*stack);
            ADD_FAILURE() << "no error";
        } catch (uint32_t error) {
            EXPECT_EQ(error, XPE_STACKEMPTY);
        }
    }
    EXPECT_TRUE(stack->IsEmpty());

    stack->PushL();
    stack->PushV();
    EXPECT_EQ(stack->TypeAtTOS(), XP_NOTYPE);
    stack->Init();
    EXPECT_TRUE(stack->IsEmpty());
}

// The string value of an element is its descendant text, CDATA sections, comments and
// processing instructions left out.
TEST(XPathValue, StringValueOfNodes) {
    TPtr<CDocument> doc =
        xpathtest::Document("<r a=\"\">x<b>y<!--no--></b><![CDATA[z]]><?pi no?>w</r>");
    CNode* r = doc->FirstChildPtr();
    EXPECT_EQ(stringValue(r), "xyw");
    EXPECT_EQ(stringValue(doc), "xyw");
    EXPECT_EQ(stringValue(r->AttributesPtr()->ItemPtr(0)), "");
    EXPECT_EQ(stringValue(r->FirstChildPtr()), "x");
    EXPECT_EQ(stringValue(r->LastChildPtr()->PreviousSiblingPtr()->PreviousSiblingPtr()), "z");
    EXPECT_EQ(numberValue(r), 0);
    // A text made from a block's bytes reads up to its first NUL, whole or joined.
    TPtr<CText> nul = new CText(TPtr<CBlock>(new CBlock("12\00034", 5)));
    EXPECT_EQ(nul->Length(), 6u);
    EXPECT_EQ(stringValue(nul), "12");
    EXPECT_EQ(numberValue(nul), 12);
    CNode* b = r->FirstChildPtr()->NextSiblingPtr();
    ASSERT_TRUE(b->AppendChild(nul.Ptr()));
    EXPECT_EQ(stringValue(b), "y12");
    EXPECT_EQ(stringValue(r), "xy12w");
    try {
        stringValue(nullptr);
        ADD_FAILURE() << "no error";
    } catch (uint32_t error) {
        EXPECT_EQ(error, XPE_NOCONTEXT);
    }
}

// ---- evaluation ----

constexpr const char* kShop =
    "<shop><item id=\"k1\" kind=\"fruit\"><name>apple</name><price>3</price></item>"
    "<item id=\"k2\" kind=\"veg\"><name>leek</name><price>7</price><!--old--></item>"
    "<item id=\"k3\" kind=\"fruit\"><name>pear</name><price>5.5</price><tag>a</tag><tag>b</tag>"
    "</item><note>see <b>this</b> now</note></shop>";

class XPathEval : public ::testing::Test {
protected:
    // The value as text: a node set as its labels, a number in "%G", a boolean as true or false;
    // "error N" when the evaluation fails.
    std::string value(const char* expression, CNode* context = nullptr) {
        TPtr<CXPathItem> item = xpath.Evaluate(context ? context : doc.Ptr(), expression);
        if (!item) return "error " + std::to_string(xpath.Error());
        EXPECT_EQ(xpath.Error(), 0u) << expression;
        if (item->Type() == XP_NODESET) return Labels(item->NodeSet());
        return stringOf(item);
    }

    TPtr<CDocument> doc = xpathtest::Document(kShop);
    CXPath xpath;
};

// Where the engine agrees with XPath 1.0. The expected values were computed once with libxml2's
// xmllint --xpath (libxml2 2.9.14) on the same document; node sets are written as labels (see
// xpathtest.h), numbers and booleans as their text.
TEST_F(XPathEval, AgreesWithLibxml2) {
    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        // Location paths.
        {"/shop/item", "item#k1 item#k2 item#k3"},
        {"//name", "name=apple name=leek name=pear"},
        {"/shop/item[2]/name", "name=leek"},
        {"shop/item[1]/price/text()", "'3'"},
        {"/shop/note/text()", "'see ' ' now'"},
        {"/shop/item[2]/comment()", "<!--old-->"},
        {"/shop/item[1]/*", "name=apple price=3"},
        {"/shop/item[2]/node()", "name=leek price=7 <!--old-->"},
        {"//item/@*", "@id=k1 @kind=fruit @id=k2 @kind=veg @id=k3 @kind=fruit"},
        {"//b/..", "note"},
        {"/shop/item/name[. = 'pear']/../@id", "@id=k3"},
        {"//item[name='leek']/following-sibling::item", "item#k3"},
        {"//item[2]/preceding-sibling::item", "item#k1"},
        // Predicates.
        {"//item[@kind='fruit']/@id", "@id=k1 @id=k3"},
        {"//item[price > 4]", "item#k2 item#k3"},
        {"/shop/item[last()]", "item#k3"},
        {"//item[tag][1]", "item#k3"},
        {"//tag[2]", "tag=b"},
        {"(//tag)[1]", "tag=a"},
        {"/shop/*[position() < 3]", "item#k1 item#k2"},
        {"//item[name][price > 5]", "item#k2 item#k3"},
        {"/shop/item[@kind='fruit'][2]", "item#k3"},
        {"/shop/item[position() = last()]/name", "name=pear"},
        {"/shop/item[position() = 2 or @id = 'k3']", "item#k2 item#k3"},
        {"/shop/item[not(@kind = 'veg')]", "item#k1 item#k3"},
        {"/shop/item[price * 2 > 10]", "item#k2 item#k3"},
        {"//price[. > 3 and . < 7]", "price=5.5"},
        {"//item[@id = 'k2' or @id='k9']", "item#k2"},
        {"/shop/item[3]/tag[2]", "tag=b"},
        // Predicates inside predicates number their own nodes.
        {"//item[*[position() = last()] = 'b']", "item#k3"},
        {"/shop/item[name[1] = 'pear'][1]", "item#k3"},
        // Arithmetic.
        {"1 + 2 * 3", "7"},
        {"7 div 2", "3.5"},
        {"-7 mod 3", "-1"},
        {"7 mod -3", "1"},
        {"--1", "1"},
        {"---1", "-1"},
        {"/shop/item[1]/price * 2", "6"},
        {"//item[3]/price + 0.5", "6"},
        {"/shop/item[2]/price - /shop/item[1]/price", "4"},
        {"'3' + '4'", "7"},
        {"-/shop/item[3]/price", "-5.5"},
        {"(1 + 2) * (3 - 5)", "-6"},
        {"10 div 4 * 2", "5"},
        {"2 * 3 mod 4", "2"},
        {"1 - 2 - 3", "-4"},
        {"12 div 2 div 3", "2"},
        {"2 + -/shop/item[1]/price", "-1"},
        // Logic.
        {"1 = 1 and 2 > 3", "false"},
        {"1 = 1 or 2 > 3", "true"},
        {"/shop/item[4] or /shop/note", "true"},
        {"/shop/item and 0", "false"},
        {"1 = 1 = 1", "true"},
        {"3 > 2 > 1", "false"},
        {"/shop/item[2] = 'leek7'", "true"},
        {"/shop/item/price = 7", "true"},
        {"/shop/item/price > 6", "true"},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.expression), c.expect) << c.expression;

    // string() of a node set, from xmllint; here through the engine's own conversion.
    EXPECT_EQ(stringOf(xpath.Evaluate(doc, "/shop/note")), "see this now");
    EXPECT_EQ(stringOf(xpath.Evaluate(doc, "/shop/item[2]")), "leek7");
    EXPECT_EQ(stringOf(xpath.Evaluate(doc, "/shop/item/@kind")), "fruit");
    // 0.1 + 0.2, which xmllint prints as 0.3.
    TPtr<CXPathItem> sum = xpath.Evaluate(doc, "0.1 + 0.2");
    ASSERT_TRUE(sum);
    EXPECT_DOUBLE_EQ(sum->Number(), 0.3);
}

// The engine's own reading, where it differs from XPath 1.0 on purpose: node sets keep the
// order of the walk, and a path's last step its duplicates (the node sets between steps hold
// each node once), unions are not sorted, numbers print with "%G", text is the number 0, and
// division by zero is an error.
TEST_F(XPathEval, TheEnginesOwnReading) {
    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        // A step lists what each context node gives, one context node after the other.
        {"//text()", "'apple' '3' 'leek' '7' 'pear' '5.5' 'a' 'b' 'see ' ' now' 'this'"},
        {"/shop/item/..", "shop shop shop"},
        {"/shop/item/../item[1]", "item#k1"},
        // A union: the left operand as it is, then the right operand's new nodes.
        {"/shop/item[3] | /shop/item[1]", "item#k3 item#k1"},
        {"/shop/item[2] | /shop/item", "item#k2 item#k1 item#k3"},
        {"(/shop/item/.. | /shop)", "shop shop shop"},
        {"1000000 * 1.5", "1.5E+06"},
        {"1 div 100000", "1E-05"},
        {"'abc' + 1", "1"},
        {"-'3'", "-3"},
        {"//name + 1", "1"},
        {"'10' < '9'", "true"},
        {"/shop/item[1.9]", "item#k1"},
        {"/shop/item[0]", ""},
        {"/shop/item[-1]", ""},
        {"/shop/item['x']", "item#k1 item#k2 item#k3"},
        {"/shop/item['']", ""},
        {"'x y'", "x y"},
        // Entities in the expression are decoded, literals included.
        {"1 &lt; 2", "true"},
        {"'&#65;&amp;&quot;'", "A&\""},
        {"/shop/item[name = 'p&#101;ar']", "item#k3"},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.expression), c.expect) << c.expression;
}

// A predicate inside a predicate numbers the nodes it tests, and the outer predicate goes on
// with its own position and size when the inner one is done.
// [name = 'text'] and [@name = 'text'] are answered from the candidate's own children and
// attributes; a predicate that adds "and true()" runs the general way and must agree. On the
// loaded copy of the document the quick way runs first on attributes as the load kept them,
// texts without nodes, and again once the general way has made their nodes.
TEST_F(XPathEval, EqualityPredicatesAgreeWithTheGeneralWay) {
    const struct {
        const char* path;
        const char* predicate;
        const char* expect;
    } cases[] = {
        {"//item", "@kind='fruit'", "item#k1 item#k3"},
        {"//item", "@kind='fru'", ""},
        {"//item", "@none='fruit'", ""},
        {"//item", "price='5.5'", "item#k3"},
        {"//item", "tag='b'", "item#k3"},
        {"/shop", "item='leek7'", "shop"},
        {"//note", "b='this'", "note"},
        {"//*", "@id='k2'", "item#k2"},
        {"//item/name", "text()='pear'", "name=pear"},
        {"//item", "@id=''", ""},
    };
    TPtr<CDocument> loaded = new CDocument;
    ASSERT_TRUE(loaded->LoadEx(TPtr<CBlock>(new CBlock(kShop, 0))));
    for (CDocument* document : {doc.Ptr(), loaded.Ptr()}) {
        for (const char* way : {"quick", "general", "quick"}) {
            for (const auto& c : cases) {
                const bool quick = std::string(way) == "quick";
                const std::string expression =
                    std::string(c.path) + "[" + c.predicate + (quick ? "]" : " and true()]");
                EXPECT_EQ(value(expression.c_str(), document), c.expect) << expression;
            }
        }
    }
}

TEST_F(XPathEval, NestedPredicatesKeepTheirOwnPositionAndSize) {
    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        {"/shop/item[*[last()] = 'b'][position() = last()]", "item#k3"},
        {"/shop/item[*[2][. > 4]][1]", "item#k2"},
        {"/shop/item[*[position() = 3]][last()]", "item#k3"},
        // position() and last() after an inner predicate, in the same outer test.
        {"/shop/item[tag[2] and position() = 3]", "item#k3"},
        {"/shop/item[*[1] and last() = 3 and position() = 2]", "item#k2"},
        {"/shop/item[name[. = 'leek'] or position() = last()]", "item#k2 item#k3"},
        {"/shop/*[*[*[1]]]", ""},
        {"/shop/*[b[position() = last()]][1]", "note"},
        {"//item[price[. > 4][1]][2]", "item#k3"},
    };
    for (const auto& c : cases) EXPECT_EQ(value(c.expression), c.expect) << c.expression;
}

TEST_F(XPathEval, Variables) {
    TPtr<CVars> vars = new CVars;
    CXPath withVars(vars);
    TPtr<CDocument> shop = doc;
    CNode* item2 = shop->FirstChildPtr()->FirstChildPtr()->NextSiblingPtr();
    vars->Variable("s", "leek");
    vars->Variable("n", "2");
    vars->Variable("node", TPtr<CAtom>(item2));
    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("one", atTail);
    lines->StrInsert("two", atTail);
    vars->Variable("lines", TPtr<CAtom>(lines));
    TPtr<CNodeList> list = withVars.SelectNodes(shop, "//tag");
    vars->Variable("tags", TPtr<CAtom>(list));
    vars->Variable("other", TPtr<CAtom>(new CXPath));
    vars->Variable("x", TPtr<CAtom>(new CBlock(std::string(100000, 'x').c_str(), 0)));

    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        {"$s", "leek"},
        {"//item[name = $s]/@id", "@id=k2"},
        // A string is true when it is not empty, whatever number it holds.
        {"/shop/item[$n]", "item#k1 item#k2 item#k3"},
        {"/shop/item[number($n)]", "item#k2"},
        {"$n * 3", "6"},
        {"$node", "item#k2"},
        {"$node/name", "name=leek"},
        {"$tags", "tag=a tag=b"},
        {"$tags[2]", "tag=b"},
        {"$tags/..", "item#k3 item#k3"},
        {"$lines", "one\ntwo"},
        {"$missing", ""},
        {"$other", ""},
        {"$S", ""},
    };
    for (const auto& c : cases) {
        TPtr<CXPathItem> item = withVars.Evaluate(shop, c.expression);
        ASSERT_TRUE(item) << c.expression << ": " << withVars.Error();
        const std::string got =
            item->Type() == XP_NODESET ? Labels(item->NodeSet()) : stringOf(item);
        EXPECT_EQ(got, c.expect) << c.expression;
    }
    EXPECT_EQ(list->Length(), 2u) << "a variable's list is never changed";
    TPtr<CXPathItem> text = withVars.Evaluate(shop, "$x");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->String().size(), 100000u);

    // Without a variable table, and both sides of "and" are evaluated.
    EXPECT_EQ(value("$s"), "error 2865");
    EXPECT_EQ(value("false() and $s"), "error 2865");
    xpath.SetVars(vars);
    EXPECT_EQ(value("$s"), "leek");
    xpath.SetVars(TPtr<CVars>());
    EXPECT_EQ(value("$s"), "error 2865");
}

// The evaluator holds its variable table: a table whose other holders have gone is still read.
TEST_F(XPathEval, TheVariableTableStaysWhileTheEvaluatorHoldsIt) {
    TPtr<CVars> vars = new CVars;
    vars->Variable("s", "kept");
    TPtr<CXPath> byConstructor = new CXPath(vars);
    TPtr<CXPath> bySetVars = new CXPath;
    bySetVars->SetVars(vars);
    vars = nullptr;
    for (CXPath* evaluator : {byConstructor.Ptr(), bySetVars.Ptr()}) {
        TPtr<CXPathItem> item = evaluator->Evaluate(doc, "$s");
        ASSERT_TRUE(item) << evaluator->Error();
        EXPECT_EQ(stringOf(item), "kept");
    }
}

// Texts flow through whole, whatever their length.
TEST_F(XPathEval, LongTextsStayWhole) {
    const std::string longText(70000, 'q');
    TPtr<CDocument> big = new CDocument;
    TPtr<CElement> root = big->CreateElement("r");
    big->AppendChild(root);
    for (int32_t i = 0; i < 3; ++i) {
        TPtr<CElement> p = big->CreateElement("p");
        root->AppendChild(p);
        p->AppendChild(big->CreateTextNode(longText.c_str()));
        p->SetAttribute("a", longText.c_str());
    }
    TPtr<CXPathItem> all = xpath.Evaluate(big, "/r");
    ASSERT_TRUE(all);
    EXPECT_EQ(stringOf(all), longText + longText + longText);
    TPtr<CXPathItem> attr = xpath.Evaluate(big, "/r/p[2]/@a");
    ASSERT_TRUE(attr);
    EXPECT_EQ(stringOf(attr), longText);
    EXPECT_EQ(value("/r/p[. = /r/p[3]/@a][2]", big), "p=" + longText);
    EXPECT_EQ(value("count(/r/p[@a = /r/p[1]])", big), "3");
}

// Comparisons read a node's value in place when one text makes it and join it when several do;
// values joined on both sides of a comparison of two node sets must not overwrite each other.
TEST_F(XPathEval, ComparisonsOfValuesJoinedFromSeveralTexts) {
    TPtr<CDocument> texts = xpathtest::Document(
        "<r><v>1<b>2</b></v><v>3<!--c-->4</v><v><b/>56</v><w>12</w><w>x</w><u>3<b>4</b></u></r>");
    const struct {
        const char* expression;
        const char* expect;
    } cases[] = {
        {"//v = 12", "true"},          {"count(//v[. = 34])", "1"}, {"count(//v[. > 33])", "2"},
        {"//v[3] = '56'", "true"},     {"'34' = //v", "true"},      {"//v = //w", "true"},
        {"//w = //v", "true"},         {"//u = //v", "true"},       {"/r/v[1] = //u", "false"},
        {"//u = /r/v[1]", "false"},    {"//u >= /r/v[3]", "false"}, {"count(//v[. = //u])", "1"},
        {"count(//v[. != //u])", "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value(c.expression, texts), c.expect) << c.expression;
    }
    // A result handed out stays as it is while the evaluator goes on.
    TPtr<CXPathItem> first = xpath.Evaluate(texts, "//v = 12");
    TPtr<CXPathItem> second = xpath.Evaluate(texts, "//v = 99");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->Boolean());
    EXPECT_FALSE(second->Boolean());
}

// ---- the public calls ----

TEST_F(XPathEval, PublicCallsAndTheirResults) {
    CNode* shop = doc->FirstChildPtr();
    TPtr<CNode> first = xpath.SelectSingleNode(doc, "//item");
    ASSERT_TRUE(first);
    EXPECT_EQ(xpath.Error(), 0u);
    EXPECT_EQ(xpathtest::Label(first), "item#k1");

    // An empty expression answers with the current node: the one the last call found.
    EXPECT_EQ(xpath.SelectSingleNode(doc, ""), first);
    EXPECT_EQ(Labels(xpath.SelectNodes(doc, nullptr)), "item#k1");
    EXPECT_EQ(Labels(xpath.Evaluate(doc, "")->NodeSet()), "item#k1");

    // SelectNodes: the node set's own list; SelectSingleNode needs a node.
    EXPECT_EQ(Select(xpath, shop, "item/name"), "name=apple name=leek name=pear");
    EXPECT_FALSE(xpath.SelectSingleNode(shop, "nothing"));
    EXPECT_EQ(xpath.Error(), XPE_NONODE);
    // The failed call's context is the current node; its error stays for an empty expression.
    EXPECT_EQ(xpath.SelectSingleNode(shop, "").Ptr(), shop);
    EXPECT_EQ(xpath.Error(), XPE_NONODE);
    EXPECT_FALSE(xpath.SelectSingleNode(shop, "1 + 1"));
    EXPECT_EQ(xpath.Error(), XPE_NOTNODESET);
    TPtr<CNodeList> none = xpath.SelectNodes(shop, "'text'");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Length(), 0u);
    EXPECT_EQ(xpath.Error(), XPE_NOTNODESET);

    // Evaluate drops what does not belong to the value's type.
    TPtr<CXPathItem> number = xpath.Evaluate(shop, "item[2]/price + 1");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->Type(), XP_NUMBER);
    EXPECT_EQ(number->Number(), 8);
    EXPECT_EQ(number->NodeCount(), 0u);

    // What a call returned stays as it was through the calls after it.
    TPtr<CXPathItem> text = xpath.Evaluate(doc, "'a'");
    TPtr<CXPathItem> names = xpath.Evaluate(doc, "//name");
    xpath.Evaluate(doc, "'b'");
    xpath.Evaluate(doc, "//price");
    EXPECT_EQ(text->String(), "a");
    EXPECT_EQ(Labels(names->NodeSet()), "name=apple name=leek name=pear");

    // A new evaluator answers an empty expression with nothing.
    CXPath fresh;
    EXPECT_FALSE(fresh.SelectSingleNode(doc, ""));
    EXPECT_EQ(fresh.SelectNodes(doc, "")->Length(), 0u);
    TPtr<CXPathItem> empty = fresh.Evaluate(doc, "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Type(), XP_NODESET);
    EXPECT_EQ(empty->NodeCount(), 0u);
}

// Whatever an expression or a document holds, a failure is an error number, never an end of
// the program.
TEST_F(XPathEval, FailuresAreErrorNumbers) {
    const struct {
        const char* expression;
        uint32_t error;
    } cases[] = {
        {"1 div 0", XPE_DIVZERO},
        {"1 mod 0", XPE_DIVZERO},
        {"0 div 0", XPE_DIVZERO},
        {"1 div -0", XPE_DIVZERO},
        {"1 div (0 div 1 * -1)", XPE_DIVZERO},
        {"a b c", XPE_RESULTS},
        {"1/a", XPE_NOTNODESET},
        {"'x'/a", XPE_NOTNODESET},
        {"(1)[1]", XPE_NOTNODESET},
        {"1 | 2", XPE_NOTNODESET},
        {"/shop | 2", XPE_NOTNODESET},
        {"/shop/foo::x", XPE_BADAXIS},
        {"/shop/item[foo()]", XPE_BADFUNCTION},
        {"concat('a')", XPE_OPERANDS},
        {"/shop/item[1", XPE_NORBOX},
        {"/shop/", XPE_OPENEND},
        {"$", XPE_NOVARNAME},
        {"/shop/*[1]/processing-instruction(1)", XPE_PIARG},
        {"'unclosed", XPE_OPENEND},
        {"&bogus;", XPE_BADENTITY},
        {"((((((((((((((((((1))))))))))))))))))", XPE_TOOLONG},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(xpath.Evaluate(doc, c.expression)) << c.expression;
        EXPECT_EQ(xpath.Error(), c.error) << c.expression;
    }
    // A predicate that fails leaves nothing behind for the next call.
    EXPECT_EQ(value("/shop/item[2]/name"), "name=leek");
    // Functions are not called when the step gives no candidate.
    EXPECT_EQ(value("/shop/nothing[foo()]"), "");

    // A context that is neither a document nor an element.
    CNode* text = doc->FirstChildPtr()->FirstChildPtr()->FirstChildPtr()->FirstChildPtr();
    ASSERT_EQ(text->NodeType(), TEXT_NODE);
    EXPECT_FALSE(xpath.Evaluate(text, "."));
    EXPECT_EQ(xpath.Error(), XPE_NOCONTEXT);
    EXPECT_FALSE(xpath.SelectSingleNode(nullptr, "a"));
    EXPECT_EQ(xpath.Error(), XPE_NOCONTEXT);
}

// The path "/" alone selects the document.
TEST_F(XPathEval, RootAlone) {
    EXPECT_EQ(value("/"), "/");
    EXPECT_EQ(value("/", doc->FirstChildPtr()->FirstChildPtr()), "/");
}

// An absolute path from an element that belongs to no document starts at the top of its tree.
TEST(XPathRoot, RootOfANodeOutsideADocument) {
    TPtr<CElement> top = new CElement("top");
    TPtr<CElement> inner = new CElement("inner");
    top->AppendChild(inner);
    CXPath xpath;
    EXPECT_EQ(Select(xpath, inner, "/"), "top");
    EXPECT_EQ(Select(xpath, inner, "//inner"), "inner");
}

}  // namespace
