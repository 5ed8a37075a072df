// A book built by CTopic::MakeTopic: 1,000, 5,000 and 25,000 children of one root, all under
// the one title "Section", beside the same children each under a title of its own. Every child
// adds itself to the root's child-of chain; under one title it also adds itself to the title's
// alias chain, so both figures show what adding to a long chain costs. "perTopic" is the time
// per topic (seconds); it should stay flat as the book grows, and the ratio near 1. A topic
// costs a fraction of a millisecond, so the largest book keeps the whole run under a minute.
//
// Beside them SQLite stores the same topics as durably (synchronous=FULL, one transaction per
// topic): a row for the node, its manifest and body, and a row for each of its four keys (its
// name, its title's alias, the child-of and parent-of relations) in an indexed table, after
// looking its name up as MakeTopic does.
//
// The books go to the folder named by TOLVANE_BENCH_DIR, /dev/shm by default; on a disk the
// figures are wall times (bench/benchfolder.h).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/book/localbook.h"
#include "base/core/factory.h"
#include "bench/benchfolder.h"
#include "bench/ratio.h"
#include "window/system/events/system.h"
#include "window/topics/topic.h"

namespace {

std::string bookPath() { return bench::BenchFolder() + "/tolvane-bench-topicbuild.tov"; }

void timed(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);
    bench::FolderTimed(b);
}

TPtr<CStrList> manifestTemplate() {
    TPtr<CStrList> lines = new CStrList;
    for (const char* line : {"[Manifest]", "Name=", "Title=", "Source="}) {
        lines->StrInsert(line, atTail);
    }
    return lines;
}

// A new book with the root "Root", sized for the keys its topics make (a name and a
// parent-of key each).
TPtr<CTopic> newRoot(int64_t topics) {
    bench::RemoveBook(bookPath());
    TPtr<CLocalBook> book = new CLocalBook(bookPath().c_str());
    if (!book->Create(2, 8, 16, 48, int32_t(3 * topics + 100)) || !book->Open()) std::abort();
    book->SetManifestTemplate(manifestTemplate());
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(TPtr<CBook>(book));
    if (!maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", "")) std::abort();
    TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
    if (!root) std::abort();
    return root;
}

void build(benchmark::State& state, bool oneTitle) {
    const int64_t topics = state.range(0);
    CFactory::CreateInstance();
    CSystem::CreateInstance();
    for (auto _ : state) {
        state.PauseTiming();
        TPtr<CTopic> root = newRoot(topics);
        state.ResumeTiming();
        for (int64_t i = 0; i < topics; ++i) {
            std::string name = "T";
            name += std::to_string(i);
            std::string title = "Section";
            if (!oneTitle) title.append(" ").append(name);
            if (!root->MakeTopic(TPtr<CBook>(), title.c_str(), name.c_str(), "", "")) {
                std::abort();
            }
        }
        state.PauseTiming();
        root->Flush();
        root->GetBook()->Close();
        state.ResumeTiming();
    }
    state.counters["perTopic"] = benchmark::Counter(
        double(topics), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OneTitle(benchmark::State& state) { build(state, true); }
void BM_OwnTitles(benchmark::State& state) { build(state, false); }

BENCHMARK(BM_OneTitle)->Apply(timed);
BENCHMARK(BM_OwnTitles)->Apply(timed);

std::string databasePath() { return bench::BenchFolder() + "/tolvane-bench-topicbuild.db"; }

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void step(sqlite3_stmt* statement, int done = SQLITE_DONE) {
    if (sqlite3_step(statement) != done) std::abort();
    sqlite3_reset(statement);
}

// The peer of BM_OwnTitles: the root, then each child in a transaction of its own.
struct TopicStore {
    explicit TopicStore(const std::string& path) {
        std::filesystem::remove(path);
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
        exec(db,
             "PRAGMA synchronous=FULL;"
             "CREATE TABLE nodes(id INTEGER PRIMARY KEY, manifest TEXT, body BLOB);"
             "CREATE TABLE keys(key TEXT, node INTEGER);"
             "CREATE INDEX byKey ON keys(key)");
        sqlite3_prepare_v2(db, "SELECT node FROM keys WHERE key = ?", -1, &named, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO nodes(manifest, body) VALUES(?, x'')", -1, &node,
                           nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO keys(key, node) VALUES(?, ?)", -1, &key, nullptr);
        root = add("Root", "Root", 0);
    }
    ~TopicStore() {
        sqlite3_finalize(named);
        sqlite3_finalize(node);
        sqlite3_finalize(key);
        sqlite3_close(db);
    }
    void keyed(const std::string& text, int64_t id) {
        sqlite3_bind_text(key, 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(key, 2, id);
        step(key);
    }
    int64_t add(const std::string& name, const std::string& title, int64_t parent) {
        exec(db, "BEGIN");
        const std::string nameKey = "N" + name;
        sqlite3_bind_text(named, 1, nameKey.data(), int(nameKey.size()), SQLITE_TRANSIENT);
        step(named, SQLITE_DONE);
        const std::string manifest =
            "[Manifest]\nName=" + name + "\nTitle=" + title + "\nSource=";
        sqlite3_bind_text(node, 1, manifest.data(), int(manifest.size()), SQLITE_TRANSIENT);
        step(node);
        const int64_t id = sqlite3_last_insert_rowid(db);
        keyed(nameKey, id);
        keyed("AA" + title, id);
        if (parent != 0) {
            keyed("ACRoot", id);
            keyed("AP" + name, parent);
        }
        exec(db, "COMMIT");
        return id;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* named = nullptr;
    sqlite3_stmt* node = nullptr;
    sqlite3_stmt* key = nullptr;
    int64_t root = 0;
};

void BM_SqliteTopics(benchmark::State& state) {
    const int64_t topics = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        TopicStore store(databasePath());
        state.ResumeTiming();
        for (int64_t i = 0; i < topics; ++i) {
            std::string name = "T";
            name += std::to_string(i);
            store.add(name, std::string("Section ").append(name), store.root);
        }
    }
    std::filesystem::remove(databasePath());
    state.counters["perTopic"] = benchmark::Counter(
        double(topics), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SqliteTopics)->Apply(timed);

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::Pair> pairs;
    const std::string timing = bench::FolderTiming();
    for (const char* topics : {"1000", "5000", "25000"}) {
        const std::string own = std::string("BM_OwnTitles/") + topics + timing;
        pairs.push_back({std::string("BM_OneTitle/") + topics + timing, own});
        pairs.push_back({own, std::string("BM_SqliteTopics/") + topics + timing});
    }
    const int result = bench::RunWithRatios(argc, argv, pairs, bench::FolderClock());
    bench::RemoveBook(bookPath());
    return result;
}
