// Full-text search against SQLite FTS5 with its porter tokenizer over the same texts: 10,000
// nodes of 60 words each, drawn with a Zipf law from 3,000 made-up stems with English endings.
// The book's word index is a stemmed "ndx" book beside it; FTS5 holds the texts in one table.
// Each iteration runs twelve queries of one, two or three words (AND, OR and BUTNOT, words of
// rare, middling and common stems) and walks every hit's location (node or row id); SQLite's
// statement is prepared once. BM_SearchItems walks the hits' items instead, which the find list
// makes when first asked for them.
// Before timing, every query's hits are checked to be the same nodes in both.
//
// The files go to the folder named by TOLVANE_BENCH_DIR, /dev/shm by default, and are removed
// when the benchmarks end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/book/localbook.h"
#include "base/book/manifest.h"
#include "base/book/search.h"
#include "base/book/stem.h"
#include "base/core/block.h"
#include "base/core/factory.h"
#include "base/core/strings.h"
#include "bench/benchfolder.h"
#include "bench/ratio.h"

namespace {

constexpr int kNodes = 10000;
constexpr int kWordsPerNode = 60;
constexpr int kStems = 3000;
constexpr const char* kDomain = "docs";

// The benchmark's files: the book ("tov"), its word index ("ndx") and the SQLite database ("db").
std::string fileOf(const char* kind) { return bench::BenchFolder() + "/tolvane-bench-search." + kind; }

void removeFiles() {
    for (const char* kind : {"tov", "ndx", "db"}) bench::RemoveBook(fileOf(kind));
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "search_bench: %s\n", what.c_str());
    removeFiles();
    std::abort();
}

// Made-up stems of two or three syllables; none ends in a way that the book's stemmer treats
// otherwise than the published algorithm (no "bli", no "logi", nothing of two letters).
std::vector<std::string> makeStems() {
    static const char* syllables[] = {"ka",  "lo", "mi",  "ren", "tu",  "vos", "pa",  "gin",
                                      "sor", "de", "fan", "mu",  "rit", "ne",  "cal", "bor"};
    std::mt19937 draw(11);
    std::set<std::string> made;
    while (made.size() < size_t(kStems)) {
        std::string stem;
        const int n = 2 + int(draw() % 2);
        for (int i = 0; i < n; ++i) stem += syllables[draw() % 16];
        made.insert(stem);
    }
    std::vector<std::string> stems(made.begin(), made.end());
    std::shuffle(stems.begin(), stems.end(), draw);
    return stems;
}

struct Corpus {
    std::vector<std::string> texts;
    std::vector<std::string> stems;
    // The nodes whose text holds a form of each stem.
    std::map<std::string, std::set<int>> postings;
};

Corpus makeCorpus() {
    static const char* endings[] = {"", "", "s", "ing", "ed"};
    Corpus corpus;
    corpus.stems = makeStems();
    std::vector<double> cumulative;
    double sum = 0;
    for (int i = 0; i < kStems; ++i) cumulative.push_back(sum += 1.0 / (i + 1));
    std::mt19937 draw(12);
    std::uniform_real_distribution<double> uniform(0, sum);
    for (int node = 0; node < kNodes; ++node) {
        std::string text;
        for (int w = 0; w < kWordsPerNode; ++w) {
            const size_t rank =
                size_t(std::lower_bound(cumulative.begin(), cumulative.end(), uniform(draw)) -
                       cumulative.begin());
            const std::string& stem = corpus.stems[std::min(rank, size_t(kStems - 1))];
            if (!text.empty()) text += ' ';
            text += stem + endings[draw() % 5];
        }
        corpus.texts.push_back(text);
    }
    return corpus;
}

struct Stores {
    Corpus corpus;
    TPtr<CLocalBook> book;
    // Book locations of the nodes, by node number, and back.
    std::vector<uint32_t> locations;
    std::map<uint32_t, int> nodeAt;
    sqlite3* db = nullptr;
    sqlite3_stmt* match = nullptr;
    std::vector<std::vector<std::string>> ours;    // by number of words
    std::vector<std::vector<std::string>> theirs;  // the same queries in FTS5's syntax
};

// The book's nodes hold a manifest and the text; the stemmed index names them by stem. Chains
// are written straight into the index's key file: entering 400,000 keys one by one through the
// book would test whether each node is already listed, and cost minutes.
void buildBook(Stores& s) {
    const std::string path = fileOf("tov");
    const std::string indexPath = fileOf("ndx");
    bench::RemoveBook(path);
    bench::RemoveBook(indexPath);
    CFactory::CreateInstance();
    s.book = new CLocalBook(path.c_str());
    if (!s.book->Create(2, 8, 16, 48, kNodes) || !s.book->Open()) fail("book not made");
    for (int node = 0; node < kNodes; ++node) {
        TPtr<CManifest> manifest = new CManifest;
        manifest->StrInsert("[Manifest]", atTail);
        manifest->StrInsert(("Name=node " + std::to_string(node)).c_str(), atTail);
        const std::string& text = s.corpus.texts[size_t(node)];
        TPtr<CRef> ref = new CRef;
        if (!s.book->CreateNode(ref, manifest, new CBlock(text.data(), uint32_t(text.size())),
                                "")) {
            fail("node not made");
        }
        s.locations.push_back(ref->Loc());
        s.nodeAt[ref->Loc()] = node;
    }
    TPtr<CLocalBook> index = new CLocalBook(indexPath.c_str());
    if (!index->Create(2, 256, 16, 48, kStems) || !index->Open()) fail("index not made");
    index->PutInfoField("stem", "true");
    TPtr<CStem> stemmer = new CStem;
    for (int node = 0; node < kNodes; ++node) {
        std::string text = s.corpus.texts[size_t(node)] + ' ';
        for (size_t at = 0, end; (end = text.find(' ', at)) != std::string::npos; at = end + 1) {
            std::string word = text.substr(at, end - at);
            s.corpus.postings[stemmer->Stem(word.data())].insert(node);
        }
    }
    TPtr<CRefs> refs = index->GetFile();
    for (const auto& [stem, nodes] : s.corpus.postings) {
        char key[CBook::kKeyBuffer];
        MakeKey(key, kDomain, "A", stem.c_str(), CBook::kKeyBuffer);
        CBook::prepKey('A', key, int16_t(CBook::kKeyBuffer), int16_t(refs->SizeKey()));
        uint32_t chain = 0;
        for (int node : nodes) {
            const uint32_t at = refs->InsertRef(chain, new CRef(s.locations[size_t(node)]));
            if (at == 0) fail("chain not written");
            if (chain == 0) chain = at;
        }
        if (!refs->InsertKey(key, new CRef(chain))) fail("key not written");
    }
    if (!index->Close()) fail("index not closed");
}

void buildFts(Stores& s) {
    const std::string path = fileOf("db");
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &s.db) != SQLITE_OK) fail("database not opened");
    if (!sqlite3_compileoption_used("ENABLE_FTS5")) fail("SQLite without FTS5");
    const auto exec = [&](const char* sql) {
        if (sqlite3_exec(s.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail(sqlite3_errmsg(s.db));
        }
    };
    exec("CREATE VIRTUAL TABLE docs USING fts5(body, tokenize='porter')");
    exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(s.db, "INSERT INTO docs(rowid, body) VALUES (?, ?)", -1, &insert, nullptr);
    for (int node = 0; node < kNodes; ++node) {
        sqlite3_bind_int(insert, 1, node);
        const std::string& text = s.corpus.texts[size_t(node)];
        sqlite3_bind_text(insert, 2, text.c_str(), int(text.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) fail(sqlite3_errmsg(s.db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("COMMIT");
    exec("INSERT INTO docs(docs) VALUES ('optimize')");
    sqlite3_prepare_v2(s.db, "SELECT rowid FROM docs WHERE docs MATCH ?", -1, &s.match, nullptr);
}

// Words whose stems stand in few, some and many nodes, typed with an ending.
void makeQueries(Stores& s) {
    std::vector<std::string> rare;
    std::vector<std::string> middling;
    std::vector<std::string> common;
    for (const std::string& stem : s.corpus.stems) {
        const size_t df = s.corpus.postings[stem].size();
        if (df >= 10 && df <= 40 && rare.size() < 8) rare.push_back(stem + "s");
        if (df >= 200 && df <= 600 && middling.size() < 8) middling.push_back(stem + "ing");
        if (df >= 1500 && df <= 4000 && common.size() < 8) common.push_back(stem + "ed");
    }
    if (rare.size() < 8 || middling.size() < 8 || common.size() < 8) fail("too few words");
    const std::vector<std::string>* kinds[] = {&rare, &middling, &common};
    s.ours.resize(4);
    s.theirs.resize(4);
    for (int i = 0; i < 12; ++i) {
        const std::string& a = (*kinds[i % 3])[size_t(i) % 8];
        const std::string& b = (*kinds[(i + 1) % 3])[size_t(i + 3) % 8];
        const std::string& c = (*kinds[(i + 2) % 3])[size_t(i + 5) % 8];
        s.ours[1].push_back(a);
        s.theirs[1].push_back(a);
        if (i % 2 == 0) {
            s.ours[2].push_back(a + " & " + b);
            s.theirs[2].push_back(a + " AND " + b);
        } else {
            s.ours[2].push_back(a + " | " + b);
            s.theirs[2].push_back(a + " OR " + b);
        }
        if (i % 2 == 0) {
            s.ours[3].push_back(a + " & " + b + " & " + c);
            s.theirs[3].push_back(a + " AND " + b + " AND " + c);
        } else {
            s.ours[3].push_back(a + " | " + b + " - " + c);
            s.theirs[3].push_back("(" + a + " OR " + b + ") NOT " + c);
        }
    }
}

std::set<int> ftsHits(Stores& s, const std::string& query) {
    std::set<int> nodes;
    sqlite3_bind_text(s.match, 1, query.c_str(), int(query.size()), SQLITE_STATIC);
    while (sqlite3_step(s.match) == SQLITE_ROW) nodes.insert(sqlite3_column_int(s.match, 0));
    sqlite3_reset(s.match);
    return nodes;
}

void checkSameHits(Stores& s) {
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(s.book));
    for (size_t n = 1; n <= 3; ++n) {
        for (size_t q = 0; q < s.ours[n].size(); ++q) {
            TPtr<CFindList> hits = search->Search(kDomain, s.ours[n][q].c_str(), false);
            std::vector<uint32_t> locations;
            if (!hits || !search->SearchNodes(kDomain, s.ours[n][q].c_str(), false, locations))
                fail("no result for " + s.ours[n][q]);
            std::vector<uint32_t> items;
            std::set<int> nodes;
            for (CItem* p = hits->HeadRaw(); p; p = p->NextRaw()) {
                items.push_back(static_cast<CFindItem*>(p)->GetRef()->Loc());
                nodes.insert(s.nodeAt.at(items.back()));
            }
            if (items != locations) fail("items and locations differ for " + s.ours[n][q]);
            if (nodes != ftsHits(s, s.theirs[n][q])) fail("different hits for " + s.ours[n][q]);
        }
    }
}

Stores& stores() {
    static Stores* made = [] {
        auto* s = new Stores;
        s->corpus = makeCorpus();
        buildBook(*s);
        buildFts(*s);
        makeQueries(*s);
        checkSameHits(*s);
        return s;
    }();
    return *made;
}

void BM_Search(benchmark::State& state) {
    Stores& s = stores();
    const std::vector<std::string>& queries = s.ours[size_t(state.range(0))];
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(s.book));
    std::vector<uint32_t> found;
    int64_t hits = 0;
    for (auto _ : state) {
        for (const std::string& query : queries) {
            search->SearchNodes(kDomain, query.c_str(), false, found);
            for (const uint32_t location : found) {
                benchmark::DoNotOptimize(location);
                ++hits;
            }
        }
    }
    state.counters["hits/query"] =
        double(hits) / double(state.iterations()) / double(queries.size());
}

// The same searches as find lists, read through their hits' items.
void BM_SearchItems(benchmark::State& state) {
    Stores& s = stores();
    const std::vector<std::string>& queries = s.ours[size_t(state.range(0))];
    TPtr<CSearch> search = new CSearch(TPtr<CBook>(s.book));
    int64_t hits = 0;
    for (auto _ : state) {
        for (const std::string& query : queries) {
            TPtr<CFindList> found = search->Search(kDomain, query.c_str(), false);
            for (CItem* p = found->HeadRaw(); p; p = p->NextRaw()) {
                benchmark::DoNotOptimize(static_cast<CFindItem*>(p)->GetRef()->Loc());
                ++hits;
            }
        }
    }
    state.counters["hits/query"] =
        double(hits) / double(state.iterations()) / double(queries.size());
}

void BM_FTS5(benchmark::State& state) {
    Stores& s = stores();
    const std::vector<std::string>& queries = s.theirs[size_t(state.range(0))];
    int64_t hits = 0;
    for (auto _ : state) {
        for (const std::string& query : queries) {
            sqlite3_bind_text(s.match, 1, query.c_str(), int(query.size()), SQLITE_STATIC);
            while (sqlite3_step(s.match) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_int(s.match, 0));
                ++hits;
            }
            sqlite3_reset(s.match);
        }
    }
    state.counters["hits/query"] =
        double(hits) / double(state.iterations()) / double(queries.size());
}

BENCHMARK(BM_Search)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchItems)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FTS5)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(argc, argv,
                                            {{"BM_Search/1", "BM_FTS5/1"},
                                             {"BM_Search/2", "BM_FTS5/2"},
                                             {"BM_Search/3", "BM_FTS5/3"},
                                             {"BM_SearchItems/1", "BM_FTS5/1"}});
    removeFiles();
    return result;
}
