// Topic paths evaluated over a small book: the hits of paths (beside libxml2 on the book's XML
// where the languages agree), comparisons, functions, axes and conversions, the selections and
// their errors, cycles of keys, read rights, reads per evaluation and a fuzz loop.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/topics/topictest.h"

namespace {

// Counts the manifests read and the keys looked up through the book store.
class TeCountingBook : public CLocalBook {
public:
    explicit TeCountingBook(const char* path) : CLocalBook(path) {}
    TPtr<CAtom> GetManifest(TPtr<CRef> node) override {
        ++manifests;
        return CLocalBook::GetManifest(node);
    }
    TPtr<CAtom> ReadSharedManifest(TPtr<CRef> node) override {
        ++manifests;
        return CLocalBook::ReadSharedManifest(node);
    }
    bool FindBookKey(char kind, const char* key, TPtr<CList> hits, bool cut) override {
        ++keys;
        return CLocalBook::FindBookKey(kind, key, hits, cut);
    }
    // FindBookRefs comes here too.
    bool FindMarkedRefs(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                        aReadMark& mark) override {
        ++keys;
        return CLocalBook::FindMarkedRefs(kind, key, nodes, cut, mark);
    }
    // Off: no path object finds the facts of an earlier one, as after another process's write.
    TPtr<CAtom> TakeDerived(int16_t type) override {
        return handsFacts ? CLocalBook::TakeDerived(type) : TPtr<CAtom>();
    }
    uint64_t manifests = 0;
    uint64_t keys = 0;
    bool handsFacts = true;
};

// Home (named root) with c1 and c2 titled Chapter and a1 titled Appendix; Intro (i1) and Body
// (b1) under c1, Intro (i2) under c2, Notes (n1) under a1.
class TPathEval : public topictest::TopicTest {
protected:
    void SetUp() override {
        TopicTest::SetUp();
        book->Close();
        counting = new TeCountingBook((dir / "book.tov").c_str());
        ASSERT_TRUE(counting->Open());
        counting->SetManifestTemplate(topictest::Template());
        book = TPtr<CLocalBook>(counting.Ptr());
        ASSERT_TRUE(Maker()->MakeNamedTopic(TPtr<CBook>(), "Home", "root", "", ""));
        const char* const made[][3] = {
            {"c1", "Chapter", "root"}, {"c2", "Chapter", "root"}, {"a1", "Appendix", "root"},
            {"i1", "Intro", "c1"},     {"b1", "Body", "c1"},      {"i2", "Intro", "c2"},
            {"n1", "Notes", "a1"},
        };
        for (const auto& [name, title, parent] : made) {
            TPtr<CTopic> under = Named(parent);
            ASSERT_TRUE(under && under->MakeTopic(TPtr<CBook>(), title, name, "", "")) << name;
        }
    }

    // The names of the hits, joined by commas; an attribute node shows as @ and its value.
    std::string Names(TPtr<CFindList> hits) {
        std::string out;
        for (int32_t i = 1; hits && i <= hits->Number(); ++i) {
            TPtr<CFindItem> hit = hits->FindItem(i);
            const uint32_t location = hit->GetRef()->Loc();
            out += (i > 1 ? "," : "") +
                   (location == 0 ? "@" + hit->GetName() : NameAt(*book, location));
        }
        return out;
    }
    // The hits of the path from the named topic, or "ERR" and the code.
    std::string Select(const char* text, const char* from = "root") {
        CTPath path{TPtr<CBook>(book)};
        TPtr<CFindList> hits = path.SelectTopics(Named(from), text);
        if (!hits) return "ERR " + std::to_string(path.Error());
        EXPECT_EQ(path.Error(), 0u) << text;
        return Names(hits);
    }
    // The value the path leaves, as text: true/false, a number in "%G" (negative zero -0), a
    // string in quotes, or the names of a node list.
    std::string Value(const char* text, const char* from = "root") {
        CTPath path{TPtr<CBook>(book)};
        TPtr<CTPathItem> value = path.Evaluate(Named(from), text);
        if (!value) return "ERR " + std::to_string(path.Error());
        switch (value->Type()) {
            case TP_BOOLEAN: return value->Boolean() ? "true" : "false";
            case TP_NUMBER: {
                char number[32];
                std::snprintf(number, sizeof number, "%G", value->Number());
                return number;
            }
            case TP_STRING: return "'" + value->String() + "'";
            case TP_FINDLIST: return "[" + Names(value->FindList()) + "]";
            default: return "type " + std::to_string(value->Type());
        }
    }

    struct Case {
        const char* text;
        const char* expected;
        const char* from = "root";
    };
    void ValueTable(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " from " + c.from);
            EXPECT_EQ(Value(c.text, c.from), c.expected);
        }
    }

    // The book as XML: one element per topic, named by its title in lower case without
    // blanks, with the topic's name as the attribute Name.
    std::string Xml(const char* name = "root") {
        TPtr<CTopic> topic = Named(name);
        std::string element = topic->GetTitle();
        element.erase(std::remove(element.begin(), element.end(), ' '), element.end());
        for (char& c : element) c = AsciiLower(c);
        std::string out = "<" + element + " Name=\"" + name + "\">";
        TPtr<CFindList> children = new CFindList;
        topic->FindTargets(children, TPtr<CBook>(), "", ChildType);
        for (int32_t i = 1; i <= children->Number(); ++i)
            out += Xml(NameAt(*book, children->FindItem(i)->GetRef()->Loc()).c_str());
        return out + "</" + element + ">";
    }
    // The names of the elements libxml2 selects with the XPath from the named element, sorted.
    static std::string Oracle(const std::string& xml, const char* xpath, const char* from) {
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "book.xml", nullptr, 0);
        xmlXPathContextPtr context = xmlXPathNewContext(doc);
        const std::string find = std::string("//*[@Name = '") + from + "']";
        xmlXPathObjectPtr start = xmlXPathEvalExpression(BAD_CAST find.c_str(), context);
        context->node = start->nodesetval->nodeTab[0];
        xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST xpath, context);
        std::vector<std::string> names;
        for (int i = 0; result && result->nodesetval && i < result->nodesetval->nodeNr; ++i) {
            xmlChar* name = xmlGetProp(result->nodesetval->nodeTab[i], BAD_CAST "Name");
            names.push_back(reinterpret_cast<const char*>(name));
            xmlFree(name);
        }
        xmlXPathFreeObject(result);
        xmlXPathFreeObject(start);
        xmlXPathFreeContext(context);
        xmlFreeDoc(doc);
        return Sorted(names);
    }
    static std::string Sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
        return out;
    }
    static std::string Sorted(const std::string& joined) {
        std::vector<std::string> names;
        for (size_t at = 0; at < joined.size();) {
            size_t end = joined.find(',', at);
            if (end == std::string::npos) end = joined.size();
            names.push_back(joined.substr(at, end - at));
            at = end + 1;
        }
        return Sorted(names);
    }

    void SetUserKeys(const char* keys) { CSystem::GetInstance()->UserKeys(keys); }
    void SeesWhatChanged(bool fresh);
    void SeesEveryWrite(bool elsewhere);
    // Adds a relation along "C" from the parent to the child, and back along "P".
    void Link(const char* parent, const char* child) {
        ASSERT_TRUE(Named(parent)->AddLink(TPtr<CBook>(), Named(child), "", "C", "P"));
    }

    TPtr<TeCountingBook> counting;
};

// The hits of paths; where the language agrees with XPath, libxml2 on the exported XML selects
// the same nodes (a path /x is XPath /*/x).
TEST_F(TPathEval, Hits) {
    struct HitCase {
        const char* path;
        const char* hits;
        const char* from;
        // The same query as XPath; null where the languages differ.
        const char* xpath;
    };
    const HitCase cases[] = {
        {"chapter", "c1,c2", "root", "chapter"},
        {"chapter[2]/intro", "i2", "root", "chapter[2]/intro"},
        {"//intro", "i1,i2", "root", "/*//intro"},
        {"*[count(*) = 2]", "c1", "root", "*[count(*) = 2]"},
        {"*[intro]", "c1,c2", "root", "*[intro]"},
        {"*[position() = last()]", "a1", "root", "*[position() = last()]"},
        {"*[last() = 3 and position() = 2]", "c2", "root", "*[last() = 3 and position() = 2]"},
        {"chapter[@Name = 'c2']", "c2", "root", "chapter[@Name = 'c2']"},
        {"..", "c1", "i1", ".."},
        {"ancestor::*", "c1,root", "i1", "ancestor::*"},
        {"descendant::*", "c1,i1,b1,c2,i2,a1,n1", "root", "descendant::*"},
        {"/chapter", "c1,c2", "i1", "/*/chapter"},
        {"/", "root", "i1", "/*"},
        {"//*[position() = last()]", "a1,b1,i2,n1", "root", "/*//*[position() = last()]"},
        {"//*[count(*) = 2]", "c1", "root", "/*//*[count(*) = 2]"},
        {"chapter/intro | appendix", "i1,i2,a1", "root", "chapter/intro | appendix"},
        {"appendix | chapter | *", "a1,c1,c2", "root", "appendix | chapter | *"},
        {"(chapter)/intro", "i1,i2", "root", "(chapter)/intro"},
        {"chapter[1.9]", "c1", "root", "chapter[1]"},
        {"chapter[0]", "", "root", "chapter[0]"},
        {"chapter[intro][2]", "c2", "root", "chapter[intro][2]"},
        {"//intro/..", "c1,c2", "root", "/*//intro/.."},
        {"*[starts-with(@Title, 'C')]", "c1,c2", "root", "*[starts-with(@Name, 'c')]"},
        // Names and texts compare without regard to case; texts order as texts.
        {"CHAPTER", "c1,c2", "root", nullptr},
        {"*[@Title = 'chapter']", "c1,c2", "root", nullptr},
        {"*[@Title >= 'B']", "c1,c2", "root", nullptr},
        {"*[@Title < 'b']", "a1", "root", nullptr},
        // A node reached along two ways is listed twice; // keeps the duplicates.
        {"* | chapter", "c1,c2,a1", "root", nullptr},
        {"*/..", "root,root,root", "root", nullptr},
    };
    const std::string xml = Xml();
    for (const HitCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + c.from);
        const std::string hits = Select(c.path, c.from);
        EXPECT_EQ(hits, c.hits);
        if (c.xpath) {
            EXPECT_EQ(Sorted(hits), Oracle(xml, c.xpath, c.from));
        }
    }
}

TEST_F(TPathEval, Comparisons) {
    ValueTable({
        // Texts are ordered as texts and compare without regard to case.
        {"'10' < '9'", "true"},
        {"'a' = 'A'", "true"},
        {"//notes = 'NOTES'", "true"},
        {"'abc' = 0", "true"},
        {"'2' = 2", "true"},
        // A boolean turns the other operand into a boolean.
        {"true() = 'x'", "true"},
        {"true() >= 2", "true"},
        {"false() = ''", "true"},
        {"true() > false()", "true"},
        // A node's number is 0.
        {"chapter = 0", "true"},
        {"chapter = 1", "false"},
        {"chapter >= 0", "true"},
        {"nothing = 0", "false"},
        {"nothing > 5", "true"},
        {"5 <= chapter", "false"},
        {"0 <= chapter", "true"},
        {"5 <= nothing", "false"},
        {"0 <= nothing", "false"},
        // != with the list on the left: some node differs; on the right: no node is equal.
        {"chapter != 'Chapter'", "false"},
        {"* != 'Chapter'", "true"},
        {"'Chapter' != *", "false"},
        {"nothing != 'x'", "false"},
        {"'x' != nothing", "true"},
        // An empty list against a scalar on either side: < and > are the negations.
        {"nothing < 'x'", "true"},
        {"nothing > 'x'", "true"},
        {"nothing <= 'x'", "false"},
        {"nothing >= 'x'", "false"},
        {"nothing = 'x'", "false"},
        {"1 < nothing", "true"},
        {"1 > nothing", "true"},
        {"1 = nothing", "false"},
        // Two lists: some pair, through the last node of the right list.
        {"chapter/* = //body", "true"},
        {"* = //intro", "false"},
        {"chapter >= appendix", "true"},
        {"appendix >= chapter", "false"},
        {"appendix < chapter", "true"},
        {"chapter != chapter", "false"},
        {"* != *", "true"},
        {"chapter > 'b'", "true"},
        // A missing field is an empty node; the empty string equals it.
        {"'' = @Missing", "true"},
        {"@Title = 'chapter'", "true", "c1"},
        {"true() = nothing", "false"},
        {"false() >= nothing", "true"},
    });
}

TEST_F(TPathEval, Functions) {
    ValueTable({
        {"true(1)", "ERR 2908"},
        {"not()", "ERR 2908"},
        {"substring('a', 1, 2, 3)", "ERR 2908"},
        {"concat('a')", "ERR 2908"},
        {"translate('a', 1, 'b')", "ERR 2908"},
        {"count(*)", "3"},
        {"Count(*)", "3"},
        {"COUNT(nothing)", "0"},
        {"count('a')", "ERR 2902"},
        {"id('x')", "ERR 2912"},
        {"name()", "ERR 2912"},
        {"cont(*)", "ERR 2912"},
        {"sum(*)", "0"},
        {"floor(2.7)", "2"},
        {"ceiling(2.1)", "3"},
        {"floor('2.7')", "0"},
        {"round(-0.2)", "-0"},
        {"round(0.5)", "1"},
        {"round(2.5)", "3"},
        {"round(-2.5)", "-2"},
        {"string(0.5)", "'0.5'"},
        {"string(1000000)", "'1E+06'"},
        {"string(-0)", "'0'"},
        {"string(true())", "'true'"},
        {"number('12abc')", "12"},
        {"number('abc')", "0"},
        {"number(true())", "1"},
        {"concat('a', 1, 'b')", "'ab'"},
        {"concat('a', chapter, 'b')", "'aChapterb'"},
        {"starts-with('Topic', 'top')", "false"},
        {"contains('Topic', 'pic')", "true"},
        {"contains(1, '1')", "false"},
        {"starts-with('Topic', '')", "true"},
        {"substring-before('2001-12-13', '-')", "'2001'"},
        {"substring-after('2001-12-13', '-')", "'12-13'"},
        {"substring-after('abc', 'c')", "''"},
        {"substring-after('abc', '')", "'abc'"},
        {"translate('bar', 'abc', 'ABC')", "'BAr'"},
        {"translate('bar', 'a', '')", "'br'"},
        {"normalize-space('   ')", "''"},
        {"normalize-space('  (hello,   world!)  ')", "'hello, world'"},
        {"normalize-space('\xC3\xA6  \xC3\xB8')", "'\xC3\xA6 \xC3\xB8'"},
        {"substring('12345', 2, 3)", "'234'"},
        {"substring('12345', 1.5, 2.6)", "'234'"},
        {"substring('12345', 0, 3)", "'12'"},
        {"substring('12345', -1, 3)", "'1'"},
        {"substring('12345', 2)", "'2345'"},
        {"substring('12345', 0)", "'1234'"},
        {"substring('12345', 1, 1 div 0)", "ERR 2917"},
        {"string-length('abc')", "3"},
        {"boolean(chapter)", "true"},
        {"boolean('')", "false"},
        // A node list wanted as a string or a number reads as its first node.
        {"starts-with(@Title, 'C')", "true", "c1"},
        {"string-length()", "7", "c1"},
        {"normalize-space()", "'Chapter'", "c1"},
        {"string()", "'Chapter'", "c1"},
        {"string(chapter)", "'Chapter'"},
        {"number(chapter)", "0"},
        {"string(nothing)", "''"},
        // not converts its argument.
        {"not(chapter)", "false"},
        {"not(nothing)", "true"},
        {"not(0)", "true"},
        {"last()", "1"},
        {"position()", "1"},
        {"last(1)", "ERR 2908"},
    });
}

TEST_F(TPathEval, AxesAndConversions) {
    ValueTable({
        {"Child::chapter", "[c1,c2]"},
        {"following-sibling::*", "ERR 2907"},
        {"parent::*", "[c1]", "i1"},
        {"ancestor-or-self::nothing", "[i1]", "i1"},
        {"ancestor-or-self::*", "[c1,root,i1]", "i1"},
        {"descendant-or-self::nothing", "[c1]", "c1"},
        {"descendant-or-self::*", "[c1,i1,b1]", "c1"},
        {"self::nothing", "[c1]", "c1"},
        {"//", "[root,c1,i1,b1,c2,i2,a1,n1]"},
        {"@Title", "[@Chapter]", "c1"},
        {"@Missing", "[@]", "c1"},
        {"count(@Missing)", "1", "c1"},
        {"boolean(@Missing)", "true", "c1"},
        {"string(@Title)", "'Chapter'", "c1"},
        {"text()", "[]"},
        {"child::*", "[c1,c2,a1]"},
        {"string(1.5)", "'1.5'"},
        {"string(100000)", "'100000'"},
        {"string(1000000)", "'1E+06'"},
        {"string(0.0001)", "'0.0001'"},
        {"string(0.00001)", "'1E-05'"},
        {"string(1234567)", "'1.23457E+06'"},
        {"string(false())", "'false'"},
        {"number('3.25')", "3.25"},
        {"number('7 apples')", "7"},
        {"number('x')", "0"},
        {"boolean(-0)", "false"},
        {"boolean('')", "false"},
        {"boolean(nothing)", "false"},
        {"0 + chapter", "0"},
    });
}

// The name test is the title without blanks, compared without regard to case.
TEST_F(TPathEval, NameTestDropsBlanks) {
    TPtr<CTopic> notes = Named("n1");
    notes->GetManifest()->Title("My Notes");
    ASSERT_TRUE(notes->WriteManifest(TPtr<CBook>()));
    for (const auto& [path, hits] :
         {std::pair{"mynotes", "n1"}, std::pair{"MYNOTES", "n1"}, std::pair{"my_notes", ""}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Select(path, "a1"), hits);
    }
}

TEST_F(TPathEval, Selections) {
    CTPath path{TPtr<CBook>(book)};
    TPtr<CTopic> root = Named("root");
    // The empty path selects the topic and keeps the error code.
    path.Parse("#");
    TPtr<CFindList> self = path.SelectTopics(root, "");
    ASSERT_TRUE(self);
    EXPECT_EQ(Names(self), "root");
    TPtr<CFindItem> single = path.SelectSingleTopic(root, nullptr);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetRef()->Loc(), root->GetRef()->Loc());
    EXPECT_EQ(path.Error(), TPE_BADCHAR);

    EXPECT_FALSE(path.SelectTopics(TPtr<CTopic>(), "chapter"));
    EXPECT_EQ(path.Error(), TPE_NOCONTEXT);
    other = MakeBook(dir / "other.tov");
    ASSERT_TRUE(Maker(other)->MakeNamedTopic(TPtr<CBook>(), "Top", "Top", "", ""));
    EXPECT_FALSE(path.SelectTopics(Named("Top", other), "*"));
    EXPECT_EQ(path.Error(), TPE_NOBOOK);

    EXPECT_FALSE(path.SelectSingleTopic(root, "nothing"));
    EXPECT_EQ(path.Error(), TPE_NONODE);
    TPtr<CFindList> none = path.SelectTopics(root, "nothing");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Number(), 0);
    EXPECT_EQ(path.Error(), 0u);
    single = path.SelectSingleTopic(root, "chapter[2]");
    ASSERT_TRUE(single);
    EXPECT_EQ(Names(path.SelectTopics(root, "chapter[2]")), "c2");

    // A book taken from the first topic stays the path's book.
    CTPath loose{TPtr<CBook>()};
    EXPECT_EQ(Names(loose.SelectTopics(root, "appendix")), "a1");
    EXPECT_EQ(loose.GetBook().Ptr(), book.Ptr());
    EXPECT_FALSE(loose.SelectTopics(Named("Top", other), "*"));
    EXPECT_EQ(loose.Error(), TPE_NOBOOK);

    const Case cases[] = {
        {"count(chapter)", "ERR 2902"}, {"1 div 0", "ERR 2917"},
        {"5 mod 0", "ERR 2917"},        {"$v", "ERR 2911"},
        {"chapter ~ 'x'", "ERR 2906"},  {"chapter !~ 'x'", "ERR 2906"},
        {"(chapter)[1]", "c1"},         {"chapter[1][1]", "c1"},
        {"chapter[2][1]", "c2"},        {"find(zzzqqq)", ""},
        {"find(zzzqqq)/..", ""},        {"chapter/#", "ERR 2962"},
        {"'x'/a", "ERR 2902"},          {"1 | chapter", "ERR 2902"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Select(c.text, c.from), c.expected);
    }
    ValueTable({
        {"chapter > 1 and appendix", "false"},
        {"chapter >= 0 and appendix", "true"},
        {"(chapter)[1]", "[c1]"},
        {"7 mod 3 + 2 * 3 - 10 div 4", "4.5"},
        {"-(1 - 3)", "2"},
        {"1 or 0 and 0", "true"},
        {"$v", "ERR 2911"},
        // An absolute path's value is its last step's list alone.
        {"count(/chapter)", "2"},
        {"count(//intro) = 2", "true"},
        {"/chapter = //intro", "false"},
    });
}

// A cycle of keys ends the walk; a node reached through two parents stays twice.
TEST_F(TPathEval, CyclesAndTwoParents) {
    Link("c2", "n1");
    EXPECT_EQ(Select("parent::*", "n1"), "a1,c2");
    EXPECT_EQ(Select("ancestor::*", "n1"), "a1,root,c2,root");
    Link("i1", "c1");
    EXPECT_EQ(Select("descendant::*"), "c1,i1,b1,c2,i2,n1,a1,n1");
    EXPECT_EQ(Select("ancestor::*", "i1"), "c1,root");
    EXPECT_EQ(Select("ancestor-or-self::*", "c1"), "root,i1,c1");
    EXPECT_EQ(Select("count(//*)"), "ERR 2902");
    EXPECT_EQ(Value("count(//intro)"), "2");
}

// The lists between the steps of a path hold each topic once, where it first came; the last
// step still lists a topic once for each way. A path that climbs and descends again and again
// therefore gives what the plain path gives, and ends: listed once for every way, the topics
// would multiply past 10^10 steps.
TEST_F(TPathEval, ListsBetweenStepsHoldEachTopicOnce) {
    Link("c2", "n1");
    EXPECT_EQ(Select("//.//..//intro"), Select("//intro"));
    EXPECT_EQ(Select("*/../*"), "c1,c2,a1");
    EXPECT_EQ(Select("//notes/../../*"), "c1,c2,a1");
    EXPECT_EQ(Value("count(*/../*/..)"), "3");
    EXPECT_EQ(Select("parent::*/..", "n1"), "root,root");
    std::string climbing;
    std::string siblings = ".";
    for (int32_t i = 0; i < 12; ++i) {
        climbing += "//.//..";
        siblings += "/*/..";
    }
    EXPECT_EQ(Select((climbing + "//intro").c_str()), "i1,i2");
    EXPECT_EQ(Select((siblings + "/*").c_str()), "c1,c2,a1");
}

// A topic the user's keys do not open is not there for any axis, nor what lies beneath it.
TEST_F(TPathEval, ReadRights) {
    TPtr<CTopic> hidden = Named("c2");
    hidden->GetManifest()->PutManifestField("ReadKeys", "|secret");
    ASSERT_TRUE(hidden->WriteManifest(TPtr<CBook>()));
    struct RightsCase {
        const char* keys;
        const char* path;
        const char* from;
        const char* hits;
    };
    const RightsCase cases[] = {
        {"", "chapter", "root", "c1"},
        {"", "//intro", "root", "i1"},
        {"", "descendant::*", "root", "c1,i1,b1,a1,n1"},
        {"", "..", "i2", ""},
        {"|secret", "chapter", "root", "c1,c2"},
        {"|secret", "//intro", "root", "i1,i2"},
        {"|secret", "..", "i2", "c2"},
        {"", "find(Chapter)", "root", "c1"},
        {"|secret", "find(Chapter)", "root", "c1,c2"},
    };
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " " + c.path);
        SetUserKeys(c.keys);
        EXPECT_EQ(Select(c.path, c.from), c.hits);
    }
}

// The next evaluation, of the same path object or of a new one (fresh), answers from what the
// last one read as long as the book reads as it did, and sees every change made since: through
// the same book object, through another one on the same file (as another process's writes),
// and another user's keys.
void TPathEval::SeesWhatChanged(bool fresh) {
    TPtr<CTPath> kept = new CTPath(TPtr<CBook>(book));
    // The topics read by the last evaluation.
    uint64_t reads = 0;
    const auto intros = [&] {
        TPtr<CTPath> path = fresh ? TPtr<CTPath>(new CTPath(TPtr<CBook>(book))) : kept;
        const uint64_t before = path->TopicReads();
        TPtr<CFindList> hits = path->SelectTopics(Named("root"), "//intro");
        reads = path->TopicReads() - before;
        return hits ? Names(hits) : "ERR " + std::to_string(path->Error());
    };
    const auto retitle = [](TPtr<CTopic> topic, const char* title) {
        ASSERT_TRUE(topic);
        topic->SetTitle(title);
        ASSERT_TRUE(topic->WriteManifest(TPtr<CBook>()));
    };
    EXPECT_EQ(intros(), "i1,i2");
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(intros(), "i1,i2");
    EXPECT_EQ(reads, 0u);

    retitle(Named("b1"), "Intro");
    EXPECT_EQ(intros(), "i1,b1,i2");

    {
        TPtr<CLocalBook> other = new CLocalBook((dir / "book.tov").c_str());
        ASSERT_TRUE(other->Open());
        other->SetManifestTemplate(topictest::Template());
        retitle(Named("i2", TPtr<CBook>(other)), "Outro");
        TPtr<CTopic> under = Named("c2", TPtr<CBook>(other));
        ASSERT_TRUE(under && under->MakeTopic(TPtr<CBook>(), "Intro", "i3", "", ""));
        ASSERT_TRUE(other->Close());
    }
    EXPECT_EQ(intros(), "i1,b1,i3");

    TPtr<CTopic> hidden = Named("c1");
    hidden->GetManifest()->PutManifestField("ReadKeys", "|secret");
    ASSERT_TRUE(hidden->WriteManifest(TPtr<CBook>()));
    EXPECT_EQ(intros(), "i3");
    SetUserKeys("|secret");
    EXPECT_EQ(intros(), "i1,b1,i3");
    SetUserKeys("");
    EXPECT_EQ(intros(), "i3");
}

TEST_F(TPathEval, TheNextEvaluationSeesWhatChangedSinceTheLast) { SeesWhatChanged(false); }

TEST_F(TPathEval, ANewPathObjectSeesWhatChangedSinceTheLast) { SeesWhatChanged(true); }

// After every kind of write, by this book object or by another process, the next evaluation of a
// path object that evaluated before it, and of a new one, answers as a book object that has kept
// nothing does; a write of this book object rereads only what it touched.
void TPathEval::SeesEveryWrite(bool elsewhere) {
    using Write = std::function<bool(TPtr<CBook>)>;
    const auto retitle = [this](const char* name, const char* title, size_t padding) {
        return [=, this](TPtr<CBook> in) {
            TPtr<CTopic> topic = Named(name, in);
            if (!topic) return false;
            topic->SetTitle(title);
            if (padding > 0) {
                topic->GetManifest()->PutManifestField("Source", std::string(padding, 's').c_str());
            }
            return topic->WriteManifest(TPtr<CBook>());
        };
    };
    const struct {
        const char* write;
        Write make;
        // Manifests a later evaluation by this book object reads again.
        uint64_t reread;
    } cases[] = {
        {"manifest in place", retitle("b1", "Intro", 0), 1},
        {"manifest moved", retitle("c2", "Appendix", 700), 1},
        {"new topic",
         [this](TPtr<CBook> in) {
             TPtr<CTopic> under = Named("c1", in);
             return under && under->MakeTopic(TPtr<CBook>(), "Intro", "i3", "", "");
         },
         1},
        {"link",
         [this](TPtr<CBook> in) {
             return Named("c1", in)->AddLink(TPtr<CBook>(), Named("i2", in), "", "C", "P");
         },
         0},
        {"cut link",
         [this](TPtr<CBook> in) {
             return Named("c1", in)->CutLink(TPtr<CBook>(), Named("b1", in), "", "C", "P");
         },
         0},
        {"alias", [this](TPtr<CBook> in) { return Named("i1", in)->AddAlias(in, "", "C", "n1"); },
         0},
        {"body",
         [this](TPtr<CBook> in) {
             return Named("i1", in)->WriteBody(TPtr<CBook>(), "", booktest::Lines(3, 5, 'q'));
         },
         0},
        {"read keys",
         [this](TPtr<CBook> in) {
             TPtr<CTopic> topic = Named("a1", in);
             topic->GetManifest()->PutManifestField("ReadKeys", "|secret");
             return topic->WriteManifest(TPtr<CBook>());
         },
         1},
    };
    const char* const paths[] = {"//*", "//intro", "//intro/..", "//notes/*", "chapter//*"};
    // The hits of every path from the root, as a path object on the book gives them.
    const auto hits = [&](CTPath& path, CLocalBook& in) {
        std::string out;
        for (const char* text : paths) {
            TPtr<CFindList> found = path.SelectTopics(Named("root", TPtr<CBook>(&in)), text);
            out += std::string(text) + ":";
            for (int32_t i = 1; found && i <= found->Number(); ++i)
                out += " " + NameAt(in, found->FindItem(i)->GetRef()->Loc());
            out += "\n";
        }
        return out;
    };
    TPtr<CTPath> kept = new CTPath(TPtr<CBook>(book));
    hits(*kept, *book);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        if (elsewhere) {
            ASSERT_EQ(tltest::RunInChild([&] {
                          TPtr<CLocalBook> writer = new CLocalBook((dir / "book.tov").c_str());
                          if (!writer->Open()) return 1;
                          writer->SetManifestTemplate(topictest::Template());
                          return c.make(TPtr<CBook>(writer)) && writer->Close() ? 0 : 2;
                      }),
                      0);
        } else {
            ASSERT_TRUE(c.make(TPtr<CBook>(book)));
        }
        TPtr<CLocalBook> fresh = new CLocalBook((dir / "book.tov").c_str());
        ASSERT_TRUE(fresh->Open());
        CTPath oracle{TPtr<CBook>(fresh)};
        const std::string expected = hits(oracle, *fresh);
        ASSERT_TRUE(fresh->Close());
        const uint64_t before = kept->TopicReads();
        EXPECT_EQ(hits(*kept, *book), expected);
        if (!elsewhere) {
            EXPECT_EQ(kept->TopicReads() - before, c.reread);
        }
        CTPath made{TPtr<CBook>(book)};
        EXPECT_EQ(hits(made, *book), expected);
        EXPECT_EQ(made.TopicReads(), 0u);
    }
}

TEST_F(TPathEval, TheNextEvaluationSeesEveryWriteOfItsBook) { SeesEveryWrite(false); }

TEST_F(TPathEval, TheNextEvaluationSeesEveryWriteOfAnotherProcess) { SeesEveryWrite(true); }

// One evaluation reads each topic's manifest once and each relation key once, however often
// name tests, string values and comparison pairs need them.
TEST_F(TPathEval, OneReadPerTopic) {
    struct ReadCase {
        const char* path;
        const char* value;
        // Topics the path reaches, and the topics whose children it asks for.
        uint64_t manifests;
        uint64_t keys;
    };
    const ReadCase cases[] = {
        {"//* = //*", "true", 8, 9},
        {"//*[. = //intro]", "[i1,i2]", 8, 9},
        {"count(//intro) + count(//intro)", "4", 8, 9},
        {"chapter != appendix", "true", 4, 1},
    };
    TPtr<CTopic> root = Named("root");
    counting->handsFacts = false;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.path);
        CTPath path{TPtr<CBook>(book)};
        counting->manifests = counting->keys = 0;
        TPtr<CTPathItem> value = path.Evaluate(root, c.path);
        ASSERT_TRUE(value) << path.Error();
        EXPECT_EQ(counting->manifests, c.manifests);
        EXPECT_EQ(counting->keys, c.keys);
        EXPECT_EQ(path.TopicReads(), c.manifests);
        EXPECT_EQ(path.KeyReads(), c.keys);
        EXPECT_EQ(Value(c.path), c.value);
    }
}

// An evaluation makes its hits in the room the hits of the last one gave back: hits held stay as
// they were while later evaluations run, after their path object and the book's facts (with
// the room) are gone, and are let go of on another thread.
TEST_F(TPathEval, HitsOutliveTheEvaluationsThatMadeThem) {
    const char* const paths[] = {"//*", "//*[position() = last()]", "*/@Title", "chapter/intro"};
    TPtr<CTopic> root = Named("root");
    std::vector<TPtr<CFindList>> held;
    std::vector<std::string> names;
    std::vector<std::vector<uint32_t>> locations;
    {
        CTPath path{TPtr<CBook>(book)};
        for (int32_t round = 0; round < 3; ++round) {
            for (size_t i = 0; i < std::size(paths); ++i) {
                SCOPED_TRACE(paths[i]);
                TPtr<CFindList> hits = path.SelectTopics(root, paths[i]);
                ASSERT_TRUE(hits);
                if (round == 0) {
                    held.push_back(hits);
                    names.push_back(Names(hits));
                    locations.push_back(hits->Locations());
                }
                EXPECT_EQ(Names(hits), names[i]);
                EXPECT_EQ(Names(held[i]), names[i]);
            }
        }
    }
    EXPECT_EQ(names[0], "c1,c2,a1,i1,b1,i2,n1");
    EXPECT_EQ(names[2], "@Chapter,@Chapter,@Appendix");
    ASSERT_TRUE(book->Close());
    ASSERT_TRUE(book->Open());
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->Locations(), locations[i]);
    std::thread([&held] { held.clear(); }).join();
}

// Paths built from the grammar's tokens, and mutations of them, evaluated on the book: never a
// crash, and every failure one of the path object's codes.
TEST_F(TPathEval, Fuzz) {
    static const char* const kTokens[] = {
        "chapter",    "intro",   "*",          "@Title",
        "@Name",      "child::", "ancestor::", "descendant::",
        "parent::",   "self::",  "@",          ".",
        "..",         "/",       "//",         "[",
        "]",          "(",       ")",          ",",
        "|",          "+",       "-",          "=",
        "!=",         "~",       "<",          "<=",
        ">",          ">=",      " and ",      " or ",
        " div ",      " mod ",   "count(",     "last()",
        "position()", "not(",    "string(",    "concat(",
        "substring(", "f(",      "text()",     "node()",
        "find(x)",    "'lit'",   "'Chapter'",  "1",
        "2.5",        "0",       "$v",         ":",
        "::",         "!",       " ",          "'",
    };
    std::set<uint32_t> codes = {2900, 2901, 2902, 2906, 2907, 2908, 2910,
                                2911, 2912, 2913, 2914, 2915, 2917, 2919};
    for (uint32_t code = 2952; code <= 2964; ++code) codes.insert(code);
    std::mt19937 random(54);
    TPtr<CTopic> from = Named("c1");
    CTPath path{TPtr<CBook>(book)};
    for (int32_t n = 0; n < 3000; ++n) {
        std::string text;
        const uint32_t tokens = 1 + random() % 10;
        for (uint32_t i = 0; i < tokens; ++i) text += kTokens[random() % std::size(kTokens)];
        for (uint32_t m = random() % 2; m > 0 && !text.empty(); --m) {
            text[random() % text.size()] = char(1 + random() % 255);
        }
        TPtr<CTPathItem> value = path.Evaluate(from, text.c_str());
        if (!value) {
            ASSERT_TRUE(codes.count(path.Error())) << text << " " << path.Error();
        }
        if (!path.SelectTopics(from, text.c_str())) {
            ASSERT_TRUE(codes.count(path.Error())) << text << " " << path.Error();
        }
    }
}

}  // namespace
