// Creation, aliases and links, read back as the exact keys of the book.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/syscallfault.h"
#include "tests/window/topics/topictest.h"

namespace {

using topictest::TopicTest;

class TopicKeys : public TopicTest {};

TEST_F(TopicKeys, CreationLinksAndAliasesLeaveExactlyTheirKeys) {
    TPtr<CTopic> maker = Maker();
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "Root", "", ""));
    TPtr<CTopic> root = Named("Root");
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->MakeTopic(TPtr<CBook>(), "My Notes", "Notes", "", ""));
    ASSERT_TRUE(root->MakeTopic(TPtr<CBook>(), "My Notes", "Web", "", "Web Site"));
    TPtr<CTopic> notes = Named("Notes");
    TPtr<CTopic> web = Named("Web");
    ASSERT_TRUE(notes->MakeTopic(TPtr<CBook>(), "Shared", "Shared", "", ""));
    TPtr<CTopic> shared = Named("Shared");

    // A second identical link finds the first and writes nothing.
    EXPECT_TRUE(root->AddLink(TPtr<CBook>(), notes, "", "C", "P"));
    // The same child under a second parent.
    EXPECT_TRUE(root->AddLink(TPtr<CBook>(), shared, "", "C", "P"));
    EXPECT_TRUE(notes->AddLink(TPtr<CBook>(), web, "", "L", "I"));
    // Cutting a link never made changes nothing.
    EXPECT_TRUE(notes->CutLink(TPtr<CBook>(), web, "", "C", "P"));
    // A unique alias names its first topic for good.
    EXPECT_TRUE(notes->AddAlias(TPtr<CBook>(), "", "U", "Home"));
    EXPECT_TRUE(web->AddAlias(TPtr<CBook>(), "", "U", "Home"));
    // The topic's own title alias is there already.
    EXPECT_TRUE(notes->AddAlias(TPtr<CBook>(), "", "A", "My Notes"));
    // A lower-case a is not the alias type: the key text is the name.
    EXPECT_TRUE(notes->AddLink(TPtr<CBook>(), web, "", "a", ""));
    EXPECT_FALSE(notes->AddAlias(TPtr<CBook>(), "", "X", ""));
    EXPECT_EQ(root->Error(), 0u);

    EXPECT_EQ(Keys(*book), (std::vector<std::string>{
                               "A :A.HOME: Root",
                               "A :A.MYNOTES: Notes",
                               "A :A.NOTES: Web",
                               "A :A.SHARED: Shared",
                               "A :C.NOTES: Shared",
                               "A :C.ROOT: Notes,Shared",
                               "A :I.WEB: Notes",
                               "A :L.NOTES: Web",
                               "A :P.NOTES: Root",
                               "A :P.SHARED: Notes,Root",
                               "A WEBSITE:A.MYNOTES: Web",
                               "A WEBSITE:C.ROOT: Web",
                               "A WEBSITE:P.WEB: Root",
                               "N :U.HOME: Notes",
                               "N NOTES: Notes",
                               "N ROOT: Root",
                               "N SHARED: Shared",
                               "N WEB: Web",
                           }));

    // Both parents hold the shared child along "C", and it holds both along "P".
    EXPECT_TRUE(shared->IsTarget(TPtr<CBook>(), "", "C", root));
    EXPECT_TRUE(shared->IsTarget(TPtr<CBook>(), "", "C", notes));
    EXPECT_TRUE(root->IsTarget(TPtr<CBook>(), "", "P", shared));
    EXPECT_FALSE(root->IsTarget(TPtr<CBook>(), "", "C", shared));

    // Cutting the pair removes both entries and leaves the others under the keys.
    EXPECT_TRUE(root->CutLink(TPtr<CBook>(), shared, "", "C", "P"));
    const std::vector<std::string> after = Keys(*book);
    EXPECT_NE(std::find(after.begin(), after.end(), "A :C.ROOT: Notes"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "A :P.SHARED: Notes"), after.end());
}

// A relation key is what MakeKey makes of its parts: blanks dropped but a leading one, letters
// upper-cased, whatever the length.
TEST(TopicRelationKeys, AreWhatMakeKeyMakes) {
    const struct {
        const char* domain;
        const char* type;
        const char* text;
        const char* key;
    } cases[] = {
        {"", "C", "Child1", ":C.CHILD1"},
        {"Web Site", "P", " my  notes ", "WEBSITE:P.MYNOTES"},
        {" dom", "A", "\xC3\xA9t\xC3\xA9 x", " DOM:A.\xC3\xA9T\xC3\xA9X"},
        {"", "L", "", ":L."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTopic::RelationKey(c.domain, c.type, c.text), c.key) << c.text;
    }
    for (const std::string& text : {std::string(13, 'a'), std::string(300, 'b') + " c"}) {
        std::vector<char> made(text.size() + 8);
        MakeKey(made.data(), "d", "C", text.c_str(), uint16_t(made.size()));
        EXPECT_EQ(CTopic::RelationKey("d", "C", text.c_str()), made.data());
    }
}

TEST_F(TopicKeys, ATakenNameIsErrorWithoutABox) {
    TPtr<CTopic> maker = Maker();
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "Root", "", ""));
    const std::vector<std::string> keys = Keys(*book);
    QueueSentinel();
    for (const char* name : {"Root", "root", "Ro ot"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", name, "", ""));
        EXPECT_EQ(maker->Error(), errTopicNameTaken);
        EXPECT_EQ(maker->Error(), 0u);
        EXPECT_FALSE(maker->MakeTopic(TPtr<CBook>(), "Home", name, "", ""));
        EXPECT_EQ(maker->Error(), errTopicNameTaken);
    }
    EXPECT_FALSE(SentinelTaken());
    EXPECT_EQ(Keys(*book), keys);
}

// A topic's node and keys land together: a making that fails at any of its writes leaves the
// book's keys as they were, the root's list of children among them. Only its last write, the
// clearing of its journal once its run landed, fails and leaves the topic made whole.
TEST_F(TopicKeys, AMakingThatFailsAtAnyWriteLeavesNoneOfItsKeys) {
    TPtr<CTopic> maker = Maker();
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "Root", "", ""));
    TPtr<CTopic> root = Named("Root");
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->MakeTopic(TPtr<CBook>(), "First", "First", "", ""));
    // Each making fails at its nth write, until one makes fewer writes than that.
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        const std::string name = "T" + std::to_string(nth);
        const std::vector<std::string> keys = Keys(*book);
        bool made = false;
        uint32_t calls = 0;
        {
            tltest::SyscallFault<&os::Syscalls::pwrite> fault;
            fault.Fail(nth, EIO);
            made = bool(root->MakeTopic(TPtr<CBook>(), ("Title " + name).c_str(), name.c_str(),
                                        "", ""));
            calls = fault.Calls();
        }
        if (calls < nth) {
            EXPECT_TRUE(made);
            EXPECT_TRUE(Named(name.c_str()));
            EXPECT_GT(nth, 4u);
            return;
        }
        if (made) {
            EXPECT_EQ(calls, nth);
            EXPECT_TRUE(Named(name.c_str()));
            continue;
        }
        EXPECT_NE(root->Error(), 0u);
        EXPECT_EQ(Keys(*book), keys);
    }
}

TEST_F(TopicKeys, LongKeysAreCutOrRefusedByKind) {
    const std::string longText(120, 'q');
    TPtr<CTopic> maker = Maker();
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), longText.c_str(), "Root", "", ""));
    TPtr<CTopic> root = Named("Root");
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Other", "Other", "", ""));
    TPtr<CTopic> otherTopic = Named("Other");
    const struct {
        const char* name;
        std::function<bool()> step;
        bool ok;
        uint32_t error;
    } cases[] = {
        {"a name key is never cut",
         [&] { return maker->MakeNamedTopic(TPtr<CBook>(), "T", longText.c_str(), "", ""); }, false,
         errBookKeyLong},
        {"a child's name neither",
         [&] { return bool(root->MakeTopic(TPtr<CBook>(), "T", longText.c_str(), "", "")); }, false,
         errBookKeyLong},
        {"a unique alias is refused",
         [&] { return root->AddAlias(TPtr<CBook>(), "", "U", longText.c_str()); }, false,
         errBookKeyLong},
        {"an ordinary alias is cut",
         [&] { return root->AddAlias(TPtr<CBook>(), "", "X", longText.c_str()); }, true, 0},
        {"a link key along the long title is refused",
         [&] { return root->AddLink(TPtr<CBook>(), otherTopic, "", "A", ""); }, false,
         errBookKeyLong},
        {"an inverse key along the long title too",
         [&] { return otherTopic->AddLink(TPtr<CBook>(), root, "", "L", "A"); }, false,
         errBookKeyLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.step(), c.ok);
        EXPECT_EQ(root->Error() | maker->Error() | otherTopic->Error(), c.error);
    }
    // The long title's alias was cut, so the topic made with it is found by its title.
    EXPECT_TRUE(root->HasTargets(TPtr<CBook>(), "", "A"));
}

TEST_F(TopicKeys, ManifestFormsStoreTheGeneratedName) {
    TPtr<CTopic> maker = Maker();
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "Root", "", ""));
    TPtr<CTopic> root = Named("Root");
    TPtr<CManifest> manifest = new CManifest;
    manifest->NewManifest(topictest::Template());
    manifest->PutManifestField("Title", "Unnamed");
    TPtr<CTopic> child = root->MakeTopic(TPtr<CBook>(), manifest, TPtr<CAtom>(), "");
    ASSERT_TRUE(child);
    const std::string name = child->GetName();
    EXPECT_EQ(name.size(), 32u);
    TPtr<CTopic> again = Named(name.c_str());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetName(), name);
    EXPECT_EQ(again->GetTitle(), "Unnamed");

    // A body of another class is refused before anything is written.
    const std::vector<std::string> keys = Keys(*book);
    TPtr<CManifest> second = new CManifest(manifest);
    second->PutManifestField("Name", "Second");
    EXPECT_FALSE(root->MakeTopic(TPtr<CBook>(), second, TPtr<CAtom>(new CRef), ""));
    EXPECT_EQ(root->Error(), errTopicBodyType);
    EXPECT_EQ(Keys(*book), keys);
}

// Children made under one title, by strings and by manifests, read back along the title alias
// and the child-of key in the order they were made; a child made after a cut takes the freed
// place under the parent, as every key made for an older node would.
TEST_F(TopicKeys, ChildrenUnderOneTitleReadBackInTheOrderMade) {
    TPtr<CTopic> maker = Maker();
    ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "Root", "", ""));
    TPtr<CTopic> root = Named("Root");
    std::vector<std::string> names;
    auto make = [&](int i) {
        char name[8];
        std::snprintf(name, sizeof name, "C%02d", i);
        names.push_back(name);
        if (i % 3 == 0) {
            TPtr<CManifest> manifest = new CManifest;
            manifest->NewManifest(topictest::Template());
            manifest->PutManifestField("Name", name);
            manifest->PutManifestField("Title", "Section");
            return bool(root->MakeTopic(TPtr<CBook>(), manifest, TPtr<CAtom>(), ""));
        }
        return bool(root->MakeTopic(TPtr<CBook>(), "Section", name, "", ""));
    };
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(make(i)) << i;
    ASSERT_TRUE(root->CutLink(TPtr<CBook>(), Named("C05"), "", "C", "P"));
    ASSERT_TRUE(make(40));

    auto line = [](const char* key, const std::vector<std::string>& in) {
        std::string text = std::string("A ") + key + ": ";
        for (size_t i = 0; i < in.size(); ++i) text += (i ? "," : "") + in[i];
        return text;
    };
    std::vector<std::string> children = names;
    children.erase(children.begin() + 5);
    std::rotate(children.begin() + 7, children.end() - 1, children.end());
    const std::vector<std::string> keys = Keys(*book);
    for (const std::string& expected : {line(":A.SECTION", names), line(":C.ROOT", children)}) {
        EXPECT_NE(std::find(keys.begin(), keys.end(), expected), keys.end()) << expected;
    }
}

}  // namespace
