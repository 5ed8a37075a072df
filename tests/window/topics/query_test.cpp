// Topic queries: targets read as sorted children, searches through the topic tree, copies of
// subtrees into another book, and the XML form of a topic.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "window/topics/hitorder.h"
#include "tests/support/scratch.h"
#include "tests/window/topics/topictest.h"

namespace {

using topictest::Lines;
using topictest::LinesOf;
using topictest::TopicTest;

class TopicQueries : public TopicTest {
protected:
    // Root with the children the names give, each made under its parent.
    TPtr<CTopic> Tree(const std::vector<std::pair<const char*, const char*>>& childOf) {
        TPtr<CTopic> maker = Maker();
        EXPECT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", ""));
        for (const auto& [name, parentName] : childOf) {
            TPtr<CTopic> parent = Named(parentName);
            EXPECT_TRUE(parent && parent->MakeTopic(TPtr<CBook>(), name, name, "", "")) << name;
        }
        return Named("Root");
    }
    static std::vector<std::string> Children(CTopic& topic) {
        std::vector<std::string> texts;
        for (TPtr<CItem> child = topic.GetHeadItem(); child; child = child->NextSibItem()) {
            auto* t = static_cast<CTopic*>(child.Ptr());
            texts.push_back(t->GetText() + "/" + t->GetSort() + "/" +
                            std::to_string(t->CList::Number()));
        }
        return texts;
    }
    // Each named topic's manifest given the fields and values, and written back.
    void WriteFields(const std::map<std::string, std::map<std::string, std::string>>& fields) {
        for (const auto& [name, values] : fields) {
            TPtr<CTopic> topic = Named(name.c_str());
            for (const auto& [field, value] : values)
                topic->GetManifest()->PutManifestField(field.c_str(), value.c_str());
            ASSERT_TRUE(topic->WriteManifest(TPtr<CBook>())) << name;
        }
    }
    // A child to make: its title, the Rank field SortOn may name, and whether it sorts on it.
    struct Ranked {
        std::string title;
        std::string rank;
        bool sortsOnRank;
    };
    // The named topic under the maker with the children given, in this order.
    TPtr<CTopic> RankedChildren(const std::string& parentName, const std::vector<Ranked>& kids) {
        TPtr<CTopic> maker = Maker();
        EXPECT_TRUE(
            maker->MakeNamedTopic(TPtr<CBook>(), parentName.c_str(), parentName.c_str(), "", ""));
        TPtr<CTopic> parent = Named(parentName.c_str());
        for (size_t i = 0; i < kids.size(); ++i) {
            TPtr<CManifest> manifest = new CManifest;
            manifest->NewManifest(topictest::Template());
            manifest->PutManifestField("Title", kids[i].title.c_str());
            manifest->PutManifestField("Name", (parentName + std::to_string(i)).c_str());
            manifest->PutManifestField("Rank", kids[i].rank.c_str());
            if (kids[i].sortsOnRank) manifest->PutManifestField("SortOn", "Rank");
            EXPECT_TRUE(parent->MakeTopic(TPtr<CBook>(), manifest, TPtr<CAtom>(), ""));
        }
        return parent;
    }
};

TEST_F(TopicQueries, TargetsBecomeSortedChildrenWithPlaceholders) {
    TPtr<CTopic> root =
        Tree({{"Pear", "Root"}, {"Apple", "Root"}, {"Hidden", "Root"}, {"Seed", "Pear"}});
    TPtr<CTopic> hidden = Named("Hidden");
    hidden->GetManifest()->PutManifestField("ReadKeys", "|secret");
    ASSERT_TRUE(hidden->WriteManifest(TPtr<CBook>()));

    ASSERT_TRUE(root->ReadTargets(TPtr<CBook>(), "", "C", "", ""));
    EXPECT_EQ(Children(*root), (std::vector<std::string>{"Apple//0", "Pear//1"}));
    TPtr<CTree> pear = root->GetChild(2);
    ASSERT_TRUE(pear);
    EXPECT_EQ(pear->GetChild(1)->GetText(), "*");
    EXPECT_EQ(pear->GetChild(1)->GetSort(), "0");

    // The key holder sees the third.
    TPtr<CTopic> again = Named("Root");
    ASSERT_TRUE(again->ReadTargets(TPtr<CBook>(), "", "C", "", "|secret"));
    EXPECT_EQ(again->CList::Number(), 3);
    // No targets, and an empty list.
    TPtr<CTopic> apple = Named("Apple");
    EXPECT_FALSE(apple->ReadTargets(TPtr<CBook>(), "", "C", "", ""));
    EXPECT_FALSE(apple->ReadSearch(new CFindList, "", "", ""));
    EXPECT_EQ(apple->CList::Number(), 0);
}

TEST_F(TopicQueries, ChildrenSortByTitleOrSortTextEqualsInArrivalOrder) {
    // Titles, and a Rank field that SortOn may name.
    const std::vector<std::pair<const char*, const char*>> kids = {
        {"b", "2"}, {"a", "3"}, {"B", "1"}, {"c", "1"}};
    const struct {
        const char* name;
        std::vector<bool> ranked;  // which children sort on their Rank
        std::vector<std::string> order;
    } cases[] = {
        {"by titles, equal titles as they came",
         {false, false, false, false},
         {"a", "b", "B", "c"}},
        {"by sort texts", {true, true, true, true}, {"B", "c", "b", "a"}},
        // One by one: a sort text counts only against another sort text.
        {"mixed", {true, false, true, false}, {"a", "B", "b", "c"}},
    };
    int32_t round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string parentName = "P" + std::to_string(++round);
        std::vector<Ranked> made;
        for (size_t i = 0; i < kids.size(); ++i)
            made.push_back({kids[i].first, kids[i].second, c.ranked[i]});
        RankedChildren(parentName, made);
        TPtr<CTopic> reader = Named(parentName.c_str());
        ASSERT_TRUE(reader->ReadTargets(TPtr<CBook>(), "", "C", "", ""));
        std::vector<std::string> order;
        for (TPtr<CItem> child = reader->GetHeadItem(); child; child = child->NextSibItem())
            order.push_back(static_cast<CTopic*>(child.Ptr())->GetText());
        EXPECT_EQ(order, c.order);
    }
}

// Children sorted at once stand where inserting them one by one at their sorted place puts
// them: letters folded, other bytes by their value (so '_' and '[' after 'Z' but before 'a',
// bytes from 0x80 last), texts that agree for eight characters and more, and equal texts in the
// order the book lists them.
TEST_F(TopicQueries, ChildrenStandWhereOneByOneInsertionPutsThem) {
    const std::vector<std::string> texts = {
        "apple",     "_under",      "Zed",         "[bracket",    "\xC3\xA9t\xC3\xA9",
        "Apple",     "longtitle-b", "LONGTITLE-a", "longtitle-a", "longtitl",
        "longtitle", "exactly8",    "EXACTLY8",    "a",           "",
        "ab\x7F",    "ab\x80",      "zz",          "A",           "\xC3\xA9T\xC3\xA9",
        "Commonw",   "Commonwe",    "abcdefgH",    "ABCDEFGHi",   "abcdefgh"};
    for (const bool bySortText : {false, true}) {
        SCOPED_TRACE(bySortText ? "sort texts" : "titles");
        const std::string parentName = bySortText ? "BySort" : "ByTitle";
        std::vector<Ranked> made;
        // A sort text is never empty: the empty one stays a title.
        for (size_t i = 0; i < texts.size(); ++i)
            made.push_back({bySortText ? "t" + std::to_string(i) : texts[i],
                            texts[i].empty() ? "~" : texts[i], bySortText});
        TPtr<CTopic> parent = RankedChildren(parentName, made);
        TPtr<CFindList> hits = new CFindList;
        ASSERT_TRUE(parent->FindTargets(hits, TPtr<CBook>(), "", "C"));
        TPtr<CTree> oneByOne = new CTree;
        for (int32_t i = 1; i <= hits->Number(); ++i) {
            TPtr<CManifest> manifest =
                tlCast<CManifest>(book->GetManifest(hits->FindItem(i)->GetRef()));
            ASSERT_TRUE(manifest);
            TPtr<CTree> node = new CTree(manifest->Field("Title").c_str(), 0);
            if (bySortText) node->SetSort(manifest->Field("Rank").c_str());
            ASSERT_TRUE(oneByOne->InsertChild(node, atSorted));
        }
        std::vector<std::string> expected;
        for (TPtr<CItem> child = oneByOne->GetHeadItem(); child; child = child->NextSibItem())
            expected.push_back(static_cast<CTree*>(child.Ptr())->GetText());
        // Expanding the parent and filling a topic with the same hits, read whole or deferred.
        for (const int32_t fill : {0, 1, 2}) {
            SCOPED_TRACE(fill);
            TPtr<CTopic> reader = fill == 0 ? Named(parentName.c_str()) : Maker();
            ASSERT_TRUE(fill == 0   ? reader->ReadTargets(TPtr<CBook>(), "", "C", "", "")
                        : fill == 1 ? reader->ReadSearch(hits, "", "", "")
                                    : reader->ReadSearchDeferred(hits, "", "", ""));
            std::vector<std::string> order;
            for (TPtr<CItem> child = reader->GetHeadItem(); child; child = child->NextSibItem())
                order.push_back(static_cast<CTree*>(child.Ptr())->GetText());
            EXPECT_EQ(order.size(), texts.size());
            EXPECT_EQ(order, expected);
        }
    }
}

// What a child of a search shows and answers, read the moment this asks: texts, image,
// placeholder, manifest fields and events.
std::vector<std::string> Described(CTopic& topic) {
    std::vector<std::string> rows;
    for (TPtr<CItem> item = topic.GetHeadItem(); item; item = item->NextSibItem()) {
        auto* child = static_cast<CTopic*>(item.Ptr());
        TPtr<CTree> first = child->GetChild(1);
        TPtr<CManifest> manifest = child->GetManifest();
        rows.push_back(child->GetText() + "|" + child->GetSort() + "|" + child->GetName() + "|" +
                       std::to_string(child->GetNormalImage()) + "|" +
                       std::to_string(child->CList::Number()) + (first ? first->GetText() : "") +
                       "|" + child->GetTitle() + "|" + child->GetNote() + "|" +
                       (manifest ? manifest->Source() : "no manifest") + "|" +
                       (child->GetEvents() ? "events" : ""));
    }
    return rows;
}

// An order that fills the buffers a spare kept from earlier orders, larger or smaller, gives
// what a fresh order gives; two orders at once on one spare each keep their own.
TEST(HitOrder, AnOrderOnASpareOrdersAsAFreshOne) {
    struct Case {
        const char* name;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"many, long and short", {"Plum tree of the south", "apple", "Plum tree of the north",
                                  "Zest", "apple", "Banana split", "plum tree of the south"}},
        {"fewer than the last", {"b", "A", "a"}},
        {"heads that tie", {"Abcdefghz", "abcdefgha", "ABCDEFGH", "abcdefghij"}},
        {"none", {}},
        {"one", {"only"}},
    };
    auto fill = [](CHitOrder& order, const std::vector<const char*>& texts) {
        for (const char* text : texts) order.Add(text);
        return order.All();
    };
    auto spare = std::make_shared<CHitOrder::Spare>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHitOrder fresh;
        const std::vector<uint32_t> expected = fill(fresh, c.texts);
        CHitOrder reused;
        reused.Use(spare);
        EXPECT_EQ(fill(reused, c.texts), expected);
    }
    CHitOrder first;
    first.Use(spare);
    const std::vector<uint32_t> firstOrder = fill(first, cases[0].texts);
    CHitOrder second;
    second.Use(spare);
    EXPECT_EQ(fill(second, cases[1].texts), (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(first.All(), firstOrder);
    EXPECT_EQ(firstOrder, (std::vector<uint32_t>{1, 4, 5, 2, 0, 6, 3}));
}

// The deferred search gives every child ReadSearch gives, in its order, with its image and
// placeholder, for each user; the manifests it left unread are read when asked for, so a
// change made meanwhile shows, and a node whose manifest went shows as a corrupt one.
TEST_F(TopicQueries, ADeferredSearchGivesWhatReadSearchGives) {
    TPtr<CTopic> root = Tree({{"Pear", "Root"},
                              {"apple", "Root"},
                              {"Hidden", "Root"},
                              {"Seed", "Pear"},
                              {"Cherry", "Root"},
                              {"banana", "Root"}});
    const std::map<std::string, std::map<std::string, std::string>> fields = {
        {"Hidden", {{"ReadKeys", "|secret"}, {"Note", "hidden"}}},
        {"Pear", {{"Source", "pear.txt"}, {"Events", "onSelect=\"|m|p|x\""}}},
        {"Cherry", {{"Note", "red"}, {"SortOn", "Title"}}},
        {"banana", {{"Source", "http://fruit/"}}}};
    ASSERT_NO_FATAL_FAILURE(WriteFields(fields));
    // Images that differ by source type and by whether the topic has children.
    TPtr<CMap> images = new CMap;
    for (const char* name : {"Pear", "apple", "banana"}) {
        const std::string type = Named(name)->SourceType("image");
        images->MapInsert((type + ".1").c_str(), "7", atTail);
        images->MapInsert((type + ".3").c_str(), type == "book" ? "9" : "11", atTail);
    }
    system->ImageMap(images);
    TPtr<CFindList> hits = new CFindList;
    ASSERT_TRUE(root->FindTargets(hits, TPtr<CBook>(), "", "C"));

    for (const char* keys : {"", "|secret"}) {
        SCOPED_TRACE(keys);
        TPtr<CTopic> eager = Maker();
        TPtr<CTopic> deferred = Maker();
        EXPECT_TRUE(eager->ReadSearch(hits, "", "", keys));
        EXPECT_TRUE(deferred->ReadSearchDeferred(hits, "", "", keys));
        EXPECT_EQ(Described(*deferred), Described(*eager));
        EXPECT_EQ(deferred->CList::Number(), *keys ? 5 : 4);
    }

    TPtr<CTopic> eager = Maker();
    TPtr<CTopic> deferred = Maker();
    ASSERT_TRUE(eager->ReadSearch(hits, "", "", ""));
    ASSERT_TRUE(deferred->ReadSearchDeferred(hits, "", "", ""));
    TPtr<CTopic> cherry = Named("Cherry");
    cherry->GetManifest()->PutManifestField("Note", "ripe");
    ASSERT_TRUE(cherry->WriteManifest(TPtr<CBook>()));
    TPtr<CTopic> pear = Named("Pear");
    ASSERT_TRUE(book->WritePart(pear->GetRef(), 0, TPtr<CAtom>(Lines({"no manifest"})), ""));
    // The row of the child titled so.
    auto row = [](const std::vector<std::string>& rows, const std::string& title) {
        for (const std::string& one : rows) {
            if (one.rfind(title + "|", 0) == 0) return one;
        }
        return std::string();
    };
    const std::vector<std::string> before = Described(*eager);
    const std::vector<std::string> after = Described(*deferred);
    std::string ripe = row(before, "Cherry");
    ASSERT_NE(ripe.find("|red|"), std::string::npos) << ripe;
    ripe.replace(ripe.find("|red|"), 5, "|ripe|");
    EXPECT_EQ(row(after, "Cherry"), ripe);
    EXPECT_NE(row(before, "Pear").find("|Pear||pear.txt|events"), std::string::npos);
    EXPECT_EQ(row(after, "Pear"), "Pear||Pear|7|1*|" + std::string(CTopic::kCorrupt) + "|||");
    EXPECT_EQ(row(after, "apple"), row(before, "apple"));
    system->ImageMap(nullptr);
}

// ReadTargets gives the children that ReadSearch gives for the targets found, for each user:
// the same texts, order, images, placeholders, fields and events, with children of several
// source types, each with and without children of its own.
TEST_F(TopicQueries, ReadTargetsGivesWhatReadSearchGivesForTheTargets) {
    const std::string prefs = dir / "prefs.kpf";
    tltest::WriteText(prefs,
                      "<preferences><sourcetypes><type image=\"txt\">*.txt</type>"
                      "<type image=\"web\">http:*</type></sourcetypes></preferences>");
    ASSERT_TRUE(CPreferences::CreateInstance());
    ASSERT_TRUE(CPreferences::GetInstance()->Load(prefs.c_str()));
    TPtr<CTopic> root = Tree({{"Pear", "Root"},
                              {"Plum", "Root"},
                              {"Fig", "Root"},
                              {"Kiwi", "Root"},
                              {"Nut", "Root"},
                              {"Date", "Root"},
                              {"Hidden", "Root"},
                              {"Seed", "Pear"},
                              {"Leaf", "Fig"},
                              {"Shell", "Nut"}});
    const std::map<std::string, std::map<std::string, std::string>> fields = {
        {"Pear", {{"Source", "pear.txt"}, {"Events", "onSelect=\"|m|p|x\""}}},
        {"Plum", {{"Source", "plum.TXT"}}},
        {"Fig", {{"Source", "http://fig/"}}},
        {"Kiwi", {{"Source", "http://kiwi/"}, {"SortOn", "Title"}}},
        {"Hidden", {{"Source", "pear.txt"}, {"ReadKeys", "|secret"}}}};
    ASSERT_NO_FATAL_FAILURE(WriteFields(fields));
    TPtr<CMap> images = new CMap;
    for (const auto& [key, image] : std::map<std::string, std::string>{
             {"txt.1", "2"}, {"txt.3", "3"}, {"web.1", "4"}, {"web.3", "5"}, {".3", "6"}})
        images->MapInsert(key.c_str(), image.c_str(), atTail);
    system->ImageMap(images);

    for (const char* keys : {"", "|secret"}) {
        SCOPED_TRACE(keys);
        TPtr<CFindList> hits = new CFindList;
        ASSERT_TRUE(root->FindTargets(hits, TPtr<CBook>(), "", "C"));
        TPtr<CTopic> searched = Maker();
        TPtr<CTopic> targets = Named("Root");
        EXPECT_TRUE(searched->ReadSearch(hits, "", "", keys));
        EXPECT_TRUE(targets->ReadTargets(TPtr<CBook>(), "", "C", "", keys));
        EXPECT_EQ(Described(*targets), Described(*searched));
        std::map<std::string, uint32_t> shown;
        for (TPtr<CItem> item = targets->GetHeadItem(); item; item = item->NextSibItem()) {
            auto* child = static_cast<CTopic*>(item.Ptr());
            shown[child->GetText()] = child->GetNormalImage();
        }
        std::map<std::string, uint32_t> expected = {{"Pear", 2}, {"Plum", 3}, {"Fig", 4},
                                                    {"Kiwi", 5}, {"Nut", 1},  {"Date", 6}};
        if (*keys) expected["Hidden"] = 3;
        EXPECT_EQ(shown, expected);
    }
    system->ImageMap(nullptr);
    CPreferences::DeleteInstance();
}

// A hit that cannot be read ends both searches alike: false, with the children read before it.
TEST_F(TopicQueries, AnUnreadableHitEndsADeferredSearchAsItEndsReadSearch) {
    TPtr<CTopic> root = Tree({{"One", "Root"}, {"Two", "Root"}});
    TPtr<CFindList> hits = new CFindList;
    ASSERT_TRUE(root->FindTargets(hits, TPtr<CBook>(), "", "C"));
    TPtr<CRef> beyond = new CRef(0x7FFFFFF0);
    ASSERT_TRUE(hits->FindInsert(TPtr<CBook>(book), beyond, "", 0));
    ASSERT_TRUE(
        hits->FindInsert(TPtr<CBook>(book), TPtr<CRef>(hits->FindItem(1)->GetRef()), "", 0));
    TPtr<CTopic> eager = Maker();
    TPtr<CTopic> deferred = Maker();
    EXPECT_FALSE(eager->ReadSearch(hits, "", "", ""));
    EXPECT_FALSE(deferred->ReadSearchDeferred(hits, "", "", ""));
    EXPECT_EQ(Described(*deferred), Described(*eager));
    EXPECT_EQ(deferred->CList::Number(), 2);
}

// The facts a fill keeps serve the next fill of the same book only while they hold: each change
// below, made after a search, shows in the next search as a fresh read shows it.
TEST_F(TopicQueries, KeptHitFactsGiveWhatAFreshReadGivesAfterEachChange) {
    const std::filesystem::path prefsFile = dir / "prefs.xml";
    {
        std::ofstream out(prefsFile);
        out << "<preferences><sourcetypes><type image=\"text\">*.txt</type>"
               "<type image=\"web\">http:*</type></sourcetypes></preferences>";
    }
    ASSERT_TRUE(CPreferences::CreateInstance());
    ASSERT_TRUE(CPreferences::GetInstance()->Load(prefsFile.string().c_str()));
    TPtr<CTopic> root = Tree({{"Pear", "Root"},
                              {"apple", "Root"},
                              {"Hidden", "Root"},
                              {"Cherry", "Root"},
                              {"banana", "Root"}});
    auto write = [this](const char* name, const char* field, const char* value) {
        TPtr<CTopic> topic = Named(name);
        topic->GetManifest()->PutManifestField(field, value);
        ASSERT_TRUE(topic->WriteManifest(TPtr<CBook>())) << name;
    };
    write("Hidden", "ReadKeys", "|secret");
    write("banana", "Source", "http://fruit/");
    TPtr<CMap> images = new CMap;
    int32_t image = 2;
    for (const char* type : {"", "text", "web", "page"}) {
        for (const char* state : {".1", ".3"}) {
            const std::string key = std::string(type) + state;
            images->MapInsert(key.c_str(), std::to_string(image++).c_str(), atTail);
        }
    }
    system->ImageMap(images);
    TPtr<CFindList> hits = new CFindList;
    ASSERT_TRUE(root->FindTargets(hits, TPtr<CBook>(), "", "C"));

    const struct {
        const char* name;
        std::function<void()> change;
        const char* keys;
    } steps[] = {
        {"nothing changed", [] {}, ""},
        {"a title", [&] { write("Pear", "Title", "Zucchini"); }, ""},
        {"a sort text", [&] { write("Cherry", "SortOn", "Title"); }, ""},
        {"read keys", [&] { write("apple", "ReadKeys", "|secret"); }, ""},
        {"other user keys", [] {}, "|secret"},
        {"a child",
         [&] { ASSERT_TRUE(Named("banana")->MakeTopic(TPtr<CBook>(), "Seed", "Seed", "", "")); },
         "|secret"},
        {"a source", [&] { write("Cherry", "Source", "cherry.txt"); }, "|secret"},
        {"the source types",
         [] {
             ASSERT_TRUE(
                 CPreferences::GetInstance()->SetPreference("sourcetypes/type", "@image", "page"));
         },
         "|secret"},
    };
    CHitFacts kept;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        TPtr<CTopic> fresh = Maker();
        TPtr<CTopic> again = Maker();
        ASSERT_TRUE(fresh->ReadSearchDeferred(hits, "", "", step.keys));
        ASSERT_TRUE(again->ReadSearchDeferred(hits, "", "", step.keys, &kept));
        EXPECT_EQ(Described(*again), Described(*fresh));
        // Every hit, readable or not, has its facts kept for the next search.
        EXPECT_EQ(kept.Size(), size_t(hits->Number()));
    }
    system->ImageMap(nullptr);
    CPreferences::DeleteInstance();
}

// Everything a child of a search is and answers, as a row: texts, state (images, shown, open),
// placeholder, node, book, and the manifest read when asked.
std::string Fields(CTree& node) {
    auto& child = static_cast<CTopic&>(node);
    TPtr<CManifest> manifest = child.GetManifest();
    return child.GetText() + "|" + child.GetSort() + "|" + child.GetName() + "|" +
           std::to_string(child.GetState()) + "|" + std::to_string(child.CList::Number()) + "|" +
           std::to_string(child.GetRef() ? child.GetRef()->Loc() : 0) + "|" +
           std::to_string(reinterpret_cast<uintptr_t>(child.GetBook().Ptr())) + "|" +
           child.GetTitle() + "|" + child.GetNote() + "|" +
           (manifest ? manifest->Source() : "no manifest") + "|" +
           (child.GetEvents() ? "events" : "");
}

// A search of many hits, more than a results topic makes at once, filled from facts kept by an
// earlier search: whatever route reaches its children sees the children ReadSearch makes, with
// every field, in the same order, for titles and for sort texts; the topic may outlive the
// kept facts.
TEST_F(TopicQueries, HitsMadeWhenFirstReachedAreTheHitsReadSearchMakes) {
    constexpr int32_t kMany = 150;
    const std::filesystem::path prefsFile = dir / "prefs.xml";
    {
        std::ofstream out(prefsFile);
        out << "<preferences><sourcetypes><type image=\"text\">*.txt</type>"
               "</sourcetypes></preferences>";
    }
    ASSERT_TRUE(CPreferences::CreateInstance());
    ASSERT_TRUE(CPreferences::GetInstance()->Load(prefsFile.string().c_str()));
    TPtr<CMap> images = new CMap;
    int32_t image = 2;
    for (const char* key : {".1", ".3", "text.1", "text.3"})
        images->MapInsert(key, std::to_string(image++).c_str(), atTail);
    system->ImageMap(images);
    using Route = std::function<std::vector<std::string>(CTopic&)>;
    auto rows = [](CTopic& topic, CItem* (*next)(CItem*)) {
        std::vector<std::string> out;
        for (CItem* c = topic.HeadRaw(); c; c = next(c))
            out.push_back(Fields(*static_cast<CTree*>(c)));
        return out;
    };
    const struct {
        const char* name;
        Route see;
    } routes[] = {
        {"links", [&](CTopic& t) { return rows(t, [](CItem* c) { return c->NextRaw(); }); }},
        {"handles",
         [&](CTopic& t) { return rows(t, [](CItem* c) { return c->NextSibItem().Ptr(); }); }},
        {"by position",
         [](CTopic& t) {
             std::vector<std::string> out{std::to_string(t.CList::Number())};
             for (int32_t n = 1; n <= t.CList::Number(); ++n) out.push_back(Fields(*t.GetChild(n)));
             return out;
         }},
        {"from the tail",
         [](CTopic& t) {
             std::vector<std::string> out;
             for (bool more = t.GotoTail(); more; more = t.GotoPrev())
                 out.push_back(Fields(*static_cast<CTree*>(t.Item().Ptr())));
             return out;
         }},
        {"rows",
         [](CTopic& t) {
             t.SetVisible(true);
             t.SetOpen(true);
             std::vector<std::string> out{std::to_string(t.NumberVisible())};
             for (TPtr<CTree> n = t.GetNextVisible(); n; n = n->GetNextVisible())
                 out.push_back(Fields(*n));
             t.SetOpen(false);
             out.push_back(std::to_string(t.NumberVisible()));
             return out;
         }},
        {"closed",
         [&](CTopic& t) {
             t.SetOpen(false);
             return rows(t, [](CItem* c) { return c->NextRaw(); });
         }},
        {"found by name",
         [](CTopic& t) {
             TPtr<CTopic> found = t.FindFirstTopic("Many140");
             std::vector<std::string> out{found ? Fields(*found) : "none"};
             for (TPtr<CTopic> next = t.FindNextTopic("Many7"); next;
                  next = next->FindNextTopic("Many7"))
                 out.push_back(Fields(*next));
             return out;
         }},
        {"whole subtree",
         [](CTopic& t) { return std::vector<std::string>{std::to_string(t.Number())}; }},
        {"a second search",
         [&](CTopic& t) {
             TPtr<CFindList> again = new CFindList;
             EXPECT_TRUE(Named("Many")->FindTargets(again, TPtr<CBook>(), "", "C"));
             EXPECT_TRUE(t.ReadSearchDeferred(again, "", "", ""));
             return rows(t, [](CItem* c) { return c->NextRaw(); });
         }},
    };
    for (const bool bySortText : {false, true}) {
        SCOPED_TRACE(bySortText ? "sort texts" : "titles");
        std::vector<Ranked> made;
        for (int32_t i = 0; i < kMany; ++i)
            made.push_back({"Title " + std::to_string((i * 37) % kMany % 40), std::to_string(i % 9),
                            bySortText});
        TPtr<CTopic> parent = RankedChildren(bySortText ? "ManyRanked" : "Many", made);
        // Some with children, some with a source of their own type, some the user may not read.
        for (int32_t i = 0; i < kMany; i += 11) {
            TPtr<CTopic> child =
                Named(((bySortText ? "ManyRanked" : "Many") + std::to_string(i)).c_str());
            ASSERT_TRUE(child->MakeTopic(
                TPtr<CBook>(), "Seed",
                ("Seed" + std::to_string(i) + (bySortText ? "r" : "")).c_str(), "", ""));
        }
        ASSERT_NO_FATAL_FAILURE(
            WriteFields({{bySortText ? "ManyRanked3" : "Many3", {{"Source", "three.txt"}}},
                         {bySortText ? "ManyRanked90" : "Many90", {{"Source", "ninety.txt"}}},
                         {bySortText ? "ManyRanked5" : "Many5", {{"ReadKeys", "|secret"}}}}));
        TPtr<CFindList> hits = new CFindList;
        ASSERT_TRUE(parent->FindTargets(hits, TPtr<CBook>(), "", "C"));
        CHitFacts kept;
        ASSERT_TRUE(Maker()->ReadSearchDeferred(hits, "", "", "", &kept));
        for (const auto& route : routes) {
            SCOPED_TRACE(route.name);
            TPtr<CTopic> eager = Maker();
            TPtr<CTopic> lazy = Maker();
            ASSERT_TRUE(eager->ReadSearch(hits, "", "", ""));
            ASSERT_TRUE(lazy->ReadSearchDeferred(hits, "", "", "", &kept));
            // Only the first are made yet, and the count does not make the others.
            int32_t first = 0;
            for (CItem* c = lazy->HeadRaw(); c; c = c->NextMade()) ++first;
            EXPECT_EQ(lazy->CList::Number(), kMany - 1);
            EXPECT_LT(first, kMany - 1);
            EXPECT_EQ(route.see(*lazy), route.see(*eager));
        }
        // The facts kept go, or change, while a results topic still has children to make.
        TPtr<CTopic> eager = Maker();
        TPtr<CTopic> lazy = Maker();
        ASSERT_TRUE(eager->ReadSearch(hits, "", "", ""));
        ASSERT_TRUE(lazy->ReadSearchDeferred(hits, "", "", "", &kept));
        kept.Clear();
        ASSERT_TRUE(Maker()->ReadSearchDeferred(hits, "", "", "|secret", &kept));
        EXPECT_EQ(rows(*lazy, [](CItem* c) { return c->NextRaw(); }),
                  rows(*eager, [](CItem* c) { return c->NextRaw(); }));
    }
    system->ImageMap(nullptr);
    CPreferences::DeleteInstance();
}

// A target that cannot be read ends ReadTargets as it ends ReadSearch: false, with the children
// read before it in their sorted places.
TEST_F(TopicQueries, AnUnreadableTargetEndsReadTargetsAsItEndsReadSearch) {
    TPtr<CTopic> root = Tree({{"Two", "Root"}, {"One", "Root"}});
    ASSERT_TRUE(book->MakeBookKey('A', ":C.ROOT", new CRef(0x7FFFFFF0), false));
    TPtr<CTopic> maker = Named("Root");
    ASSERT_TRUE(maker->MakeTopic(TPtr<CBook>(), "Three", "Three", "", ""));
    TPtr<CFindList> hits = new CFindList;
    ASSERT_TRUE(root->FindTargets(hits, TPtr<CBook>(), "", "C"));
    ASSERT_EQ(hits->Number(), 4);
    TPtr<CTopic> searched = Maker();
    TPtr<CTopic> targets = Named("Root");
    EXPECT_FALSE(searched->ReadSearch(hits, "", "", ""));
    EXPECT_FALSE(targets->ReadTargets(TPtr<CBook>(), "", "C", "", ""));
    EXPECT_NE(targets->PeekError(), 0u);
    EXPECT_EQ(Described(*targets), Described(*searched));
    EXPECT_EQ(targets->CList::Number(), 2);
}

TEST_F(TopicQueries, NamesAreFoundDownTheTreeAndOnwards) {
    TPtr<CTopic> top = new CTopic(nullptr, "top", "top", new CRef, "");
    TPtr<CTopic> a = new CTopic(top.Ptr(), "a", "a", new CRef, "");
    TPtr<CTopic> deep = new CTopic(a.Ptr(), "x", "x", new CRef, "");
    TPtr<CTopic> b = new CTopic(top.Ptr(), "b", "b", new CRef, "");
    TPtr<CTopic> second = new CTopic(b.Ptr(), "x", "x", new CRef, "");
    EXPECT_EQ(top->FindFirstTopic("x").Ptr(), deep.Ptr());
    EXPECT_EQ(top->FindFirstTopic("top").Ptr(), top.Ptr());
    EXPECT_EQ(top->FindFirstTopic("X").Ptr(), nullptr);
    EXPECT_EQ(deep->FindNextTopic("x").Ptr(), second.Ptr());
    EXPECT_EQ(second->FindNextTopic("x").Ptr(), nullptr);
}

TEST_F(TopicQueries, CopiesGoDeepIntoAnotherBookAndEndOnCycles) {
    TPtr<CTopic> root =
        Tree({{"Parent", "Root"}, {"One", "Parent"}, {"Two", "Parent"}, {"Grand", "One"}});
    other = MakeBook(dir / "other.tov");
    TPtr<CTopic> maker = Maker(other);
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Top", "Top", "", ""));
    TPtr<CTopic> top = Named("Top", other);

    TPtr<CTopic> parent = Named("Parent");
    // A link back from the grandchild to the copied topic makes a cycle along "C".
    ASSERT_TRUE(Named("Grand")->AddLink(TPtr<CBook>(), parent, "", "C", "P"));
    ASSERT_TRUE(top->CopyTree(parent, book, other, "", "", "", true));
    std::vector<std::string> names;
    for (const std::string& key : Keys(*other)) {
        if (key[0] == 'N') names.push_back(key);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"N GRAND: Grand", "N ONE: One", "N PARENT: Parent",
                                               "N TOP: Top", "N TWO: Two"}));
    const std::vector<std::string> keys = Keys(*other);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "A :C.TOP: Parent"), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), "A :C.PARENT: One,Two"), keys.end());

    // Within one book the first name is taken.
    EXPECT_FALSE(root->CopyTree(Named("Parent"), book, book, "", "", "", true));
}

TEST_F(TopicQueries, XmlEscapesNamesValuesAndCdataEnds) {
    const struct {
        const char* name;
        std::vector<std::string> body;
        std::vector<std::string> lines;
    } cases[] = {
        {"two lines", {"one", "two"}, {"<body><![CDATA[one", "two]]></body>"}},
        {"one line", {"only"}, {"<body><![CDATA[only]]></body>"}},
        {"none", {}, {"<body/>"}},
        {"an element", {"<p>", "x", "</p>"}, {"<body>", "<p>", "x", "</p>", "</body>"}},
        {"a CDATA end inside", {"a]]>b"}, {"<body><![CDATA[a]]]]><![CDATA[>b]]></body>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CTopic> topic = new CTopic;
        topic->SetBook(book);
        topic->SetManifest(new CManifest);
        topic->GetManifest()->StrInsert("[Manifest]", atTail);
        topic->GetManifest()->StrInsert("Name=a<b & \"c\"", atTail);
        topic->GetManifest()->StrInsert("Title=x]]>y", atTail);
        topic->SetBody(Lines(c.body));
        std::vector<std::string> expected{
            "<topic>", "<manifest>",
            "<property name=\"Name\" value=\"a&lt;b &amp; &quot;c&quot;\"/>",
            "<property name=\"Title\" value=\"x]]&gt;y\"/>", "</manifest>"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("</topic>");
        EXPECT_EQ(LinesOf(topic->GetXML()), expected);
    }
}

// A damaged book whose name key lists two nodes.
class TwinBook : public CBook {
public:
    TwinBook() : CBook("twins") {}
    bool FindBookKey(char, const char*, TPtr<CList> hits, bool) override {
        auto* list = static_cast<CFindList*>(hits.Ptr());
        list->FindInsert(TPtr<CBook>(this), new CRef(10), "", 0);
        list->FindInsert(TPtr<CBook>(this), new CRef(20), "", 0);
        return true;
    }
};

TEST_F(TopicQueries, TwoNodesUnderOneNameAreAnErrorNotATopic) {
    TPtr<CTopic> maker = Maker(new TwinBook);
    QueueSentinel();
    EXPECT_EQ(maker->ReadNamedTopic(TPtr<CBook>(), "", "Twin").Ptr(), nullptr);
    EXPECT_EQ(maker->Error(), errTopicNameTaken);
    EXPECT_FALSE(SentinelTaken());
    // A name no node has is no error.
    EXPECT_EQ(Maker()->ReadNamedTopic(TPtr<CBook>(), "", "Missing").Ptr(), nullptr);
}

}  // namespace
