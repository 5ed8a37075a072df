// Three threads, each with its own book object on one book file, read and create topics at
// once, as book-server sessions do: no message box, and every key where it belongs.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/topics/topictest.h"

namespace {

using topictest::TopicTest;

constexpr int32_t kThreads = 3;
constexpr int32_t kChildren = 12;

class TopicThreads : public TopicTest {};

TEST_F(TopicThreads, ThreeThreadsReadAndCreateInOneBook) {
    ASSERT_TRUE(Maker()->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", ""));
    const std::string path = book->Name();
    QueueSentinel();
    std::atomic<int32_t> failures{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TPtr<CLocalBook> mine = new CLocalBook(path.c_str());
            if (!mine->Open()) {
                ++failures;
                return;
            }
            mine->SetManifestTemplate(topictest::Template());
            TPtr<CTopic> maker = new CTopic;
            maker->SetBook(mine);
            for (int32_t i = 0; i < kChildren; ++i) {
                TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
                const std::string name = "T" + std::to_string(t) + "N" + std::to_string(i);
                if (!root || !root->MakeTopic(TPtr<CBook>(), name.c_str(), name.c_str(), "", "")) {
                    ++failures;
                    continue;
                }
                TPtr<CTopic> reader = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
                if (!reader || !reader->ReadTargets(TPtr<CBook>(), "", "C", "", "") ||
                    reader->CList::Number() < i + 1)
                    ++failures;
            }
            mine->Close();
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(SentinelTaken());

    TPtr<CTopic> root = Named("Root");
    ASSERT_TRUE(root->ReadTargets(TPtr<CBook>(), "", "C", "", ""));
    EXPECT_EQ(root->CList::Number(), kThreads * kChildren);
    const std::vector<std::string> keys = Keys(*book);
    for (int32_t t = 0; t < kThreads; ++t) {
        for (int32_t i = 0; i < kChildren; ++i) {
            const std::string name = "T" + std::to_string(t) + "N" + std::to_string(i);
            for (const std::string& key : {"N " + name + ": " + name, "A :P." + name + ": Root",
                                           "A :A." + name + ": " + name}) {
                EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
            }
        }
    }
}

// Topics read from one book object share the manifest it keeps; handed to threads, their
// fields are read at once while one thread changes its topic: the readers write nothing to the
// shared manifest, and the change stays the changing topic's own.
TEST_F(TopicThreads, TopicsSharingAKeptManifestAreReadOnThreadsAtOnce) {
    ASSERT_TRUE(Maker()->MakeNamedTopic(TPtr<CBook>(), "Shared", "Shared", "", ""));
    std::vector<TPtr<CTopic>> topics;
    {
        CBookReading reading{TPtr<CBook>(book)};
        for (int32_t t = 0; t < kThreads; ++t) topics.push_back(Named("Shared"));
    }
    std::atomic<int32_t> failures{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CTopic& topic = *topics[size_t(t)];
            for (int32_t i = 0; i < 200; ++i) {
                if (t == 0 && i == 100) topic.SetTitle("Changed");
                const std::string title = topic.GetTitle();
                const bool own = t == 0 && i >= 100;
                if (title != (own ? "Changed" : "Shared") || topic.GetName() != "Shared" ||
                    !topic.GetFormA().empty() || topic.GetBodyName() != "")
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Named("Shared")->GetTitle(), "Shared");
}

}  // namespace
