// Inserting and looking up 100,000 keys in a book's key index, against SQLite (an indexed table,
// all inserts in one transaction) and std::unordered_map as the in-memory bound.
//
// The key index flushes every change to the disk, as a book must; SQLite flushes once, at the
// end of the transaction. The files go to the folder named by TOLVANE_BENCH_DIR, /dev/shm by
// default, where a flush costs nothing: the figures then compare the work of each store. On a
// disk each insert of the key index also waits for one synchronous write.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/book/ref.h"
#include "base/book/refs.h"
#include "bench/benchfolder.h"

namespace {

constexpr int64_t kKeys = 100000;

// Node names in a fixed pseudo-random order, in the stored form of a book's keys.
const std::vector<std::string>& keys() {
    static const std::vector<std::string> made = [] {
        std::mt19937 draw(42);
        std::vector<std::string> out;
        out.reserve(size_t(kKeys));
        for (int64_t i = 0; i < kKeys; ++i) {
            out.push_back("NTOPIC" + std::to_string(draw() % 10000000) + "." + std::to_string(i));
        }
        return out;
    }();
    return made;
}

// A book-sized key index made afresh for the keys: 8 references, 16 slots, keys of 48 bytes.
TPtr<CRefs> freshIndex(const std::string& path) {
    std::remove(path.c_str());
    TPtr<CRefs> index = new CRefs(512, path.c_str());
    index->SetSizes(8, 16, 48, int32_t(kKeys));
    if (!index->Create() || !index->Open()) std::abort();
    return index;
}

void insertAll(CRefs& index) {
    char key[64];
    TPtr<CRef> ref = new CRef;
    uint32_t location = 1;
    for (const std::string& k : keys()) {
        k.copy(key, sizeof key - 1);
        key[k.size()] = '\0';
        ref->Loc(location++);
        if (!index.InsertKey(key, ref)) std::abort();
    }
}

void BM_KeyIndexInsert(benchmark::State& state) {
    const std::string path = bench::BenchFolder() + "/tolvane-bench-insert.tov";
    for (auto _ : state) {
        state.PauseTiming();
        TPtr<CRefs> index = freshIndex(path);
        state.ResumeTiming();
        insertAll(*index);
        state.PauseTiming();
        index->Close();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeyIndexInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyIndexLookup(benchmark::State& state) {
    const std::string path = bench::BenchFolder() + "/tolvane-bench-lookup.tov";
    TPtr<CRefs> index = freshIndex(path);
    insertAll(*index);
    char key[64];
    TPtr<CRef> ref = new CRef;
    for (auto _ : state) {
        for (const std::string& k : keys()) {
            k.copy(key, sizeof key - 1);
            key[k.size()] = '\0';
            if (!index->FindKey(key, ref)) std::abort();
            benchmark::DoNotOptimize(ref->Loc());
        }
    }
    index->Close();
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeyIndexLookup)->Unit(benchmark::kMillisecond);

sqlite3* freshDatabase(const std::string& path) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "CREATE TABLE keys(key TEXT NOT NULL, loc INTEGER NOT NULL);"
                     "CREATE UNIQUE INDEX keyIndex ON keys(key);",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::abort();
    }
    return db;
}

void insertAll(sqlite3* db) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO keys(key, loc) VALUES(?, ?)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int64_t location = 1;
    for (const std::string& k : keys()) {
        sqlite3_bind_text(insert, 1, k.c_str(), int(k.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, location++);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_finalize(insert);
}

void BM_SqliteInsert(benchmark::State& state) {
    const std::string path = bench::BenchFolder() + "/tolvane-bench-insert.db";
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = freshDatabase(path);
        state.ResumeTiming();
        insertAll(db);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteLookup(benchmark::State& state) {
    const std::string path = bench::BenchFolder() + "/tolvane-bench-lookup.db";
    sqlite3* db = freshDatabase(path);
    insertAll(db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT loc FROM keys WHERE key = ?", -1, &select, nullptr);
    for (auto _ : state) {
        for (const std::string& k : keys()) {
            sqlite3_bind_text(select, 1, k.c_str(), int(k.size()), SQLITE_STATIC);
            if (sqlite3_step(select) != SQLITE_ROW) std::abort();
            benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
            sqlite3_reset(select);
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SqliteLookup)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsert(benchmark::State& state) {
    for (auto _ : state) {
        std::unordered_map<std::string, uint32_t> map;
        uint32_t location = 1;
        for (const std::string& k : keys()) map.emplace(k, location++);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_UnorderedMapInsert)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, uint32_t> map;
    uint32_t location = 1;
    for (const std::string& k : keys()) map.emplace(k, location++);
    for (auto _ : state) {
        for (const std::string& k : keys()) benchmark::DoNotOptimize(map.find(k)->second);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_UnorderedMapLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
