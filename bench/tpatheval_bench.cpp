// Topic paths evaluated over a book of 10,000 topics (Home with 1,000 chapters of 2 to 16
// children each: an Intro, a Body, then Sections), beside libxml2 evaluating the same queries
// as XPath on the book's XML export (one element per topic, named by its title in lower case,
// the topic's name as the attribute Name; a path /x is XPath /*/x). libxml2 is measured twice:
// on a document parsed once, and parsing the export at each query, as a path reads the book
// at each evaluation. The counter reads/topic is the manifests read per topic of the book;
// //chapter = //intro compares 1,000 x 1,000 nodes. The book goes to the folder named by
// TOLVANE_BENCH_DIR, /dev/shm by default, made once and removed when the benchmarks end.
//
// //* and //chapter[@Name='c500'] are measured at four sizes a factor 10 apart (10, 100, 1,000 and
// 10,000 chapters: about 100, 1,000, 10,000 and 100,000 topics) beside libxml2 and beside SQLite
// answering the same questions with a recursive query over a parent/child table of the same topics,
// each in its own transaction, as each evaluation checks the book's change counter afresh. The book
// is read once before the timing (at 100,000 topics that first read takes seconds). "ours"
// evaluates with one path object; "fresh" makes a path object for each evaluation, which starts
// from the facts the last one left with the book while the book is unchanged; "changed" does so
// after a write to the book (not timed). "written" times one write to one topic (the middle
// chapter's manifest, which the write stamps) and then //*, beside "sqlite+update" updating that
// topic's row in a transaction of its own and then answering the query.
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "base/book/localbook.h"
#include "base/core/factory.h"
#include "bench/benchfolder.h"
#include "bench/ratio.h"
#include "window/system/events/system.h"
#include "window/topics/tpath.h"

namespace {

constexpr int32_t kChapters = 1000;
const int32_t kSizes[] = {10, 100, 1000, 10000};

struct Query {
    const char* name;
    const char* path;
    const char* xpath;
};
const Query kQueries[] = {
    {"intro", "//intro", "/*//intro"},
    {"count2", "//*[count(*) = 2]", "/*//*[count(*) = 2]"},
    {"descendant", "descendant::*", "descendant::*"},
    {"name", "chapter[@Name='c500']", "chapter[@Name='c500']"},
    {"last", "//*[position() = last()]", "/*//*[position() = last()]"},
    {"pairs", "//chapter = //intro", "/*//chapter = /*//intro"},
};

// The queries measured at each size, with SQLite's form: the topics below the root, and those
// among them that are chapters named c500 (c5 in the smallest book).
struct Grown {
    const char* name;
    const char* path;
    const char* xpath;
    const char* sql;
};
const char* const kBelow =
    "WITH RECURSIVE below(id) AS (SELECT id FROM topics WHERE parent = 1 UNION ALL "
    "SELECT topics.id FROM topics JOIN below ON topics.parent = below.id) ";
const Grown kGrown[] = {
    {"all", "//*", "/*//*", "SELECT name, title FROM topics JOIN below USING(id)"},
    {"chapter", "//chapter[@Name='%s']", "/*//chapter[@Name='%s']",
     "SELECT name, title FROM topics JOIN below USING(id) WHERE lower(title) = 'chapter' AND "
     "name = '%s'"},
};

std::string fileOf(int32_t chapters, const char* kind) {
    return bench::BenchFolder()
        .append("/tolvane-bench-tpath-")
        .append(std::to_string(chapters))
        .append(kind);
}

std::string bookFile(int32_t chapters) { return fileOf(chapters, ".tov"); }

std::string sqlFile(int32_t chapters) { return fileOf(chapters, ".sqlite"); }

void removeFiles() {
    for (int32_t chapters : kSizes) {
        bench::RemoveBook(bookFile(chapters));
        std::filesystem::remove(sqlFile(chapters));
    }
}

// A book that could not be made ends the program, its files removed.
[[noreturn]] void fail() {
    removeFiles();
    std::abort();
}

// The chapter asked for: the middle one of the book.
std::string filled(const char* form, int32_t chapters) {
    const std::string name = std::string("c").append(std::to_string(chapters / 2));
    std::string text = form;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

struct Fixture {
    TPtr<CLocalBook> book;
    TPtr<CTopic> root;
    // The middle chapter, which "written" writes.
    TPtr<CTopic> middle;
    int32_t topics = 0;
    std::string xml;
    sqlite3* db = nullptr;
};

// The export of the topic and its subtree, walked along the child keys, as XML and as rows of
// the parent/child table (the topic's id, its parent's).
void exportTopic(CTopic& topic, std::string& xml, sqlite3_stmt* insert, int64_t parent,
                 int64_t& ids) {
    const int64_t id = ++ids;
    std::string element = topic.GetTitle();
    for (char& c : element) c = AsciiLower(c);
    xml += "<" + element + " Name=\"" + topic.GetName() + "\">";
    const std::string name = topic.GetName();
    const std::string title = topic.GetTitle();
    sqlite3_bind_int64(insert, 1, id);
    sqlite3_bind_int64(insert, 2, parent);
    sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, title.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) fail();
    sqlite3_reset(insert);
    TPtr<CFindList> children = new CFindList;
    topic.FindTargets(children, TPtr<CBook>(), "", ChildType);
    for (int32_t i = 1; i <= children->Number(); ++i) {
        TPtr<CTopic> child = topic.ReadTopic(children->FindItem(i));
        exportTopic(*child, xml, insert, id, ids);
    }
    xml += "</" + element + ">";
}

void exportBook(Fixture& f, int32_t chapters) {
    const std::string path = sqlFile(chapters);
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &f.db) != SQLITE_OK ||
        sqlite3_exec(f.db,
                     "CREATE TABLE topics(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT, "
                     "title TEXT); BEGIN",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail();
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(f.db, "INSERT INTO topics VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
    int64_t ids = 0;
    exportTopic(*f.root, f.xml, insert, 0, ids);
    sqlite3_finalize(insert);
    if (sqlite3_exec(f.db, "COMMIT; CREATE INDEX byParent ON topics(parent)", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
        fail();
    }
}

Fixture& fixture(int32_t chapters = kChapters) {
    static std::map<int32_t, Fixture> made;
    if (const auto found = made.find(chapters); found != made.end()) return found->second;
    Fixture& f = made[chapters];
    {
        CFactory::CreateInstance();
        CSystem::CreateInstance();
        const std::string path = bookFile(chapters);
        bench::RemoveBook(path);
        f.book = new CLocalBook(path.c_str());
        if (!f.book->Create(2, 8, 16, 48, 60000) || !f.book->Open()) fail();
        TPtr<CStrList> lines = new CStrList;
        for (const char* line : {"[Manifest]", "Name=", "Title=", "Source=", "ReadKeys="})
            lines->StrInsert(line, atTail);
        f.book->SetManifestTemplate(lines);
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(f.book);
        if (!maker->MakeNamedTopic(TPtr<CBook>(), "Home", "root", "", "")) fail();
        f.root = maker->ReadNamedTopic(TPtr<CBook>(), "", "root");
        f.topics = 1;
        for (int32_t c = 0; c < chapters; ++c) {
            const std::string name = std::string("c").append(std::to_string(c));
            if (!f.root->MakeTopic(TPtr<CBook>(), "Chapter", name.c_str(), "", "")) fail();
            TPtr<CTopic> chapter = maker->ReadNamedTopic(TPtr<CBook>(), "", name.c_str());
            const int32_t children = 2 + c % 15;
            for (int32_t k = 0; k < children; ++k) {
                const char* title = k == 0 ? "Intro" : k == 1 ? "Body" : "Section";
                std::string child = name;
                child += '.';
                child += std::to_string(k);
                if (!chapter->MakeTopic(TPtr<CBook>(), title, child.c_str(), "", "")) fail();
            }
            f.topics += 1 + children;
        }
        f.middle = maker->ReadNamedTopic(TPtr<CBook>(), "", filled("%s", chapters).c_str());
        if (!f.middle) fail();
        exportBook(f, chapters);
    }
    return f;
}

void ours(benchmark::State& state, const Query& query) {
    Fixture& f = fixture();
    CTPath path{TPtr<CBook>(f.book)};
    for (auto _ : state) {
        TPtr<CTPathItem> value = path.Evaluate(f.root, query.path);
        if (!value) state.SkipWithError("evaluation failed");
        benchmark::DoNotOptimize(value.Ptr());
    }
    state.counters["reads/topic"] =
        double(path.TopicReads()) / double(state.iterations()) / double(f.topics);
    state.counters["keys/topic"] =
        double(path.KeyReads()) / double(state.iterations()) / double(f.topics);
}

void xpathOn(benchmark::State& state, xmlDocPtr doc, const char* xpath) {
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    context->node = xmlDocGetRootElement(doc);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST xpath, context);
    if (!result) state.SkipWithError("XPath failed");
    benchmark::DoNotOptimize(result);
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
}

void libxml2(benchmark::State& state, const Query& query) {
    const std::string& xml = fixture().xml;
    xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "book.xml", nullptr, 0);
    for (auto _ : state) xpathOn(state, doc, query.xpath);
    xmlFreeDoc(doc);
}

void libxml2Parsed(benchmark::State& state, const Query& query) {
    const std::string& xml = fixture().xml;
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "book.xml", nullptr, 0);
        xpathOn(state, doc, query.xpath);
        xmlFreeDoc(doc);
    }
}

void grown(benchmark::State& state, const Grown& query, bool fresh, bool changed = false) {
    const int32_t chapters = int32_t(state.range(0));
    Fixture& f = fixture(chapters);
    const std::string text = filled(query.path, chapters);
    TPtr<CTPath> kept = new CTPath(TPtr<CBook>(f.book));
    // The book is read once before the timing: the figures are of evaluations repeated.
    if (!kept->Evaluate(f.root, text.c_str())) state.SkipWithError("evaluation failed");
    size_t hits = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            if (!f.root->WriteManifest(TPtr<CBook>())) state.SkipWithError("write failed");
            state.ResumeTiming();
        }
        TPtr<CTPath> path = fresh ? TPtr<CTPath>(new CTPath(TPtr<CBook>(f.book))) : kept;
        TPtr<CTPathItem> value = path->Evaluate(f.root, text.c_str());
        if (!value || value->Type() != TP_FINDLIST) state.SkipWithError("evaluation failed");
        hits = size_t(value->FindList()->Number());
    }
    state.counters["hits"] = double(hits);
    state.counters["topics"] = double(f.topics);
}

// One write to one topic, then the path, both timed: the measure of the book keeping what a
// write did not touch.
void writtenGrown(benchmark::State& state, const Grown& query) {
    const int32_t chapters = int32_t(state.range(0));
    Fixture& f = fixture(chapters);
    const std::string text = filled(query.path, chapters);
    size_t hits = 0;
    for (auto _ : state) {
        if (!f.middle->WriteManifest(TPtr<CBook>())) state.SkipWithError("write failed");
        TPtr<CTPath> path = new CTPath(TPtr<CBook>(f.book));
        TPtr<CTPathItem> value = path->Evaluate(f.root, text.c_str());
        if (!value || value->Type() != TP_FINDLIST) state.SkipWithError("evaluation failed");
        hits = size_t(value->FindList()->Number());
    }
    state.counters["hits"] = double(hits);
    state.counters["topics"] = double(f.topics);
}

void oursGrown(benchmark::State& state, const Grown& query) { grown(state, query, false); }

void freshGrown(benchmark::State& state, const Grown& query) { grown(state, query, true); }

void changedGrown(benchmark::State& state, const Grown& query) { grown(state, query, true, true); }

void libxml2Grown(benchmark::State& state, const Grown& query) {
    const int32_t chapters = int32_t(state.range(0));
    const std::string& xml = fixture(chapters).xml;
    const std::string text = filled(query.xpath, chapters);
    xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "book.xml", nullptr, 0);
    for (auto _ : state) xpathOn(state, doc, text.c_str());
    xmlFreeDoc(doc);
}

// Each answer in a transaction of its own, every row stepped through and its texts taken; with
// update, each after the middle chapter's row was updated in a transaction of its own.
void sqliteAnswers(benchmark::State& state, const Grown& query, bool update) {
    const int32_t chapters = int32_t(state.range(0));
    Fixture& f = fixture(chapters);
    const std::string text = kBelow + filled(query.sql, chapters);
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* write = nullptr;
    if (sqlite3_prepare_v2(f.db, text.c_str(), -1, &select, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(f.db, "BEGIN", -1, &begin, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(f.db, "COMMIT", -1, &commit, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(f.db,
                           filled("SELECT id FROM topics WHERE name = '%s'", chapters).c_str(), -1,
                           &find, nullptr) != SQLITE_OK ||
        sqlite3_step(find) != SQLITE_ROW ||
        sqlite3_prepare_v2(f.db, "UPDATE topics SET title = title WHERE id = ?", -1, &write,
                           nullptr) != SQLITE_OK) {
        for (sqlite3_stmt* statement : {select, begin, commit, find, write})
            sqlite3_finalize(statement);
        state.SkipWithError("SQL failed");
        return;
    }
    sqlite3_bind_int64(write, 1, sqlite3_column_int64(find, 0));
    sqlite3_finalize(find);
    size_t hits = 0;
    for (auto _ : state) {
        if (update) {
            if (sqlite3_step(write) != SQLITE_DONE) state.SkipWithError("update failed");
            sqlite3_reset(write);
        }
        sqlite3_step(begin);
        sqlite3_reset(begin);
        hits = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
            ++hits;
        }
        sqlite3_reset(select);
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    state.counters["hits"] = double(hits);
    sqlite3_finalize(select);
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(write);
}

void sqliteGrown(benchmark::State& state, const Grown& query) {
    sqliteAnswers(state, query, false);
}

void sqliteUpdated(benchmark::State& state, const Grown& query) {
    sqliteAnswers(state, query, true);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::Pair> pairs;
    for (const Query& query : kQueries) {
        const std::string name = query.name;
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), ours, query)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("libxml2/" + name).c_str(), libxml2, query)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("libxml2+parse/" + name).c_str(), libxml2Parsed, query)
            ->Unit(benchmark::kMillisecond);
        pairs.push_back({"ours/" + name, "libxml2/" + name});
        pairs.push_back({"ours/" + name, "libxml2+parse/" + name});
    }
    for (const Grown& query : kGrown) {
        const std::string name = query.name;
        const std::pair<const char*, void (*)(benchmark::State&, const Grown&)> runs[] = {
            {"ours/", oursGrown},
            {"fresh/", freshGrown},
            {"changed/", changedGrown},
            {"written/", writtenGrown},
            {"libxml2/", libxml2Grown},
            {"sqlite/", sqliteGrown},
            {"sqlite+update/", sqliteUpdated},
        };
        for (const auto& [peer, run] : runs) {
            auto* registered = benchmark::RegisterBenchmark((peer + name).c_str(), run, query)
                                   ->Unit(benchmark::kMillisecond);
            for (int32_t chapters : kSizes) registered->Arg(chapters);
        }
        for (int32_t chapters : kSizes) {
            const std::string size = std::string("/").append(std::to_string(chapters));
            pairs.push_back({"ours/" + name + size, "sqlite/" + name + size});
            pairs.push_back({"fresh/" + name + size, "sqlite/" + name + size});
            pairs.push_back({"changed/" + name + size, "sqlite/" + name + size});
            pairs.push_back({"written/" + name + size, "sqlite+update/" + name + size});
            pairs.push_back({"ours/" + name + size, "libxml2/" + name + size});
        }
    }
    const int result = bench::RunWithRatios(argc, argv, pairs);
    removeFiles();
    return result;
}
