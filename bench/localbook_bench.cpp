// A local book's nodes against SQLite storing the same rows as BLOBs: nodes made with a
// 200-byte manifest and a 1-64 KB content, each content rewritten ten times growing by 10%,
// then everything read back. The book's figure also reports its file size against the live
// bytes (the parts as last written).
//
// Both stores make every change durable before it returns: the book syncs each write when it
// lands, SQLite (synchronous=FULL) commits each statement on its own. The files go to the
// folder named by TOLVANE_BENCH_DIR, /dev/shm by default; on a disk the figures are wall times
// (bench/benchfolder.h). The argument is the number of nodes: 1,000, since a book keeps the old
// bytes of every part that moved, and 10,000 such nodes would need a file beyond the 2 GiB that
// its 32-bit locations reach (about three times the live bytes).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/core/block.h"
#include "base/core/factory.h"
#include "bench/benchfolder.h"
#include "bench/ratio.h"

namespace {

constexpr int kRewrites = 10;

// The content sizes of the nodes, 1 to 64 KB, the same for both stores.
std::vector<uint32_t> contentSizes(int64_t nodes) {
    std::mt19937 draw(7);
    std::vector<uint32_t> sizes;
    for (int64_t i = 0; i < nodes; ++i) sizes.push_back(1024 + draw() % (63 * 1024 + 1));
    return sizes;
}

uint32_t grown(uint32_t size, int rewrite) {
    for (int i = 0; i < rewrite; ++i) size += size / 10;
    return size;
}

// A manifest of about 200 bytes as the book stores it.
TPtr<CManifest> manifest(int64_t i) {
    TPtr<CManifest> m = new CManifest;
    m->StrInsert("[Manifest]", atTail);
    m->StrInsert(("Name=node " + std::to_string(i)).c_str(), atTail);
    m->StrInsert("Title=A node of the benchmark book, with a title of some length", atTail);
    m->StrInsert("Source=bench", atTail);
    m->StrInsert("FirstDate=Mon, 14 Dec 2026 20:00:00 GMT", atTail);
    m->StrInsert("LastDate=Mon, 14 Dec 2026 20:00:00 GMT", atTail);
    return m;
}

const std::string& bytes() {
    static const std::string made(200 * 1024, 'c');
    return made;
}

TPtr<CBlock> content(uint32_t size) { return new CBlock(bytes().data(), size); }

void BM_LocalBookNodes(benchmark::State& state) {
    const int64_t nodes = state.range(0);
    const std::vector<uint32_t> sizes = contentSizes(nodes);
    const std::string path = bench::BenchFolder() + "/tolvane-bench-nodes.tov";
    CFactory::CreateInstance();
    double fileBytes = 0;
    double liveBytes = 0;
    for (auto _ : state) {
        bench::RemoveBook(path);
        TPtr<CLocalBook> book = new CLocalBook(path.c_str());
        if (!book->Create(2, 8, 16, 48, int32_t(nodes)) || !book->Open()) std::abort();
        std::vector<TPtr<CRef>> refs;
        for (int64_t i = 0; i < nodes; ++i) {
            refs.push_back(new CRef);
            if (!book->CreateNode(refs.back(), manifest(i), content(sizes[size_t(i)]), ""))
                std::abort();
        }
        for (int r = 1; r <= kRewrites; ++r) {
            for (int64_t i = 0; i < nodes; ++i) {
                if (!book->WritePart(refs[size_t(i)], 1, content(grown(sizes[size_t(i)], r)), ""))
                    std::abort();
            }
        }
        liveBytes = 0;
        for (int64_t i = 0; i < nodes; ++i) {
            TPtr<CAtom> m = book->GetManifest(refs[size_t(i)]);
            TPtr<CAtom> c = book->GetContent(refs[size_t(i)]);
            if (!m || !c) std::abort();
            liveBytes += double(m->BookSize() + c->BookSize());
        }
        book->Close();
        fileBytes = double(std::filesystem::file_size(path));
    }
    bench::RemoveBook(path);
    state.counters["fileMB"] = fileBytes / 1e6;
    state.counters["liveMB"] = liveBytes / 1e6;
    state.counters["fileToLive"] = fileBytes / liveBytes;
}
BENCHMARK(BM_LocalBookNodes)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(bench::FolderTimed);

void run(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
    sqlite3_reset(statement);
}

void BM_SqliteBlobs(benchmark::State& state) {
    const int64_t nodes = state.range(0);
    const std::vector<uint32_t> sizes = contentSizes(nodes);
    const std::string path = bench::BenchFolder() + "/tolvane-bench-nodes.db";
    double fileBytes = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db,
                         "PRAGMA synchronous=FULL;"
                         "CREATE TABLE nodes(id INTEGER PRIMARY KEY, manifest BLOB, content BLOB)",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::abort();
        }
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* update = nullptr;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO nodes(id, manifest, content) VALUES(?, ?, ?)", -1,
                           &insert, nullptr);
        sqlite3_prepare_v2(db, "UPDATE nodes SET content = ? WHERE id = ?", -1, &update, nullptr);
        sqlite3_prepare_v2(db, "SELECT manifest, content FROM nodes WHERE id = ?", -1, &select,
                           nullptr);
        const std::string text = manifest(0)->ToString();
        for (int64_t i = 0; i < nodes; ++i) {
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_blob(insert, 2, text.data(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_blob(insert, 3, bytes().data(), int(sizes[size_t(i)]), SQLITE_STATIC);
            run(insert);
        }
        for (int r = 1; r <= kRewrites; ++r) {
            for (int64_t i = 0; i < nodes; ++i) {
                sqlite3_bind_blob(update, 1, bytes().data(), int(grown(sizes[size_t(i)], r)),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(update, 2, i);
                run(update);
            }
        }
        for (int64_t i = 0; i < nodes; ++i) {
            sqlite3_bind_int64(select, 1, i);
            if (sqlite3_step(select) != SQLITE_ROW) std::abort();
            benchmark::DoNotOptimize(sqlite3_column_blob(select, 1));
            benchmark::DoNotOptimize(sqlite3_column_bytes(select, 1));
            sqlite3_reset(select);
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(update);
        sqlite3_finalize(select);
        sqlite3_close(db);
        fileBytes = double(std::filesystem::file_size(path));
    }
    bench::RemoveBook(path);
    state.counters["fileMB"] = fileBytes / 1e6;
}
BENCHMARK(BM_SqliteBlobs)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Apply(bench::FolderTimed);

}  // namespace

int main(int argc, char** argv) {
    const std::string timing = bench::FolderTiming();
    return bench::RunWithRatios(argc, argv,
                                {{"BM_LocalBookNodes/1000/iterations:1" + timing,
                                  "BM_SqliteBlobs/1000/iterations:1" + timing}},
                                bench::FolderClock());
}
