// Topic paths evaluated over a book of 10,000 topics (Home with 1,000 chapters of 2 to 16
// children each: an Intro, a Body, then Sections), beside libxml2 evaluating the same queries
// as XPath on the book's XML export (one element per topic, named by its title in lower case,
// the topic's name as the attribute Name; a path /x is XPath /*/x). libxml2 is measured twice:
// on a document parsed once, and parsing the export at each query, as a path reads the book
// at each evaluation. The counter reads/topic is the manifests read per topic of the book;
// //chapter = //intro compares 1,000 x 1,000 nodes. The book goes to the folder named by
// TOLVANE_BENCH_DIR, /dev/shm by default, made once and removed when the benchmarks end.
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/book/localbook.h"
#include "base/core/factory.h"
#include "bench/ratio.h"
#include "window/system/events/system.h"
#include "window/topics/tpath.h"

namespace {

constexpr int32_t kChapters = 1000;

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

std::string folder() {
    const char* named = std::getenv("TOLVANE_BENCH_DIR");
    return named && *named ? named : "/dev/shm";
}

std::string bookFile() { return folder() + "/tolvane-bench-tpath.tov"; }

// A book that could not be made ends the program, its file removed.
[[noreturn]] void fail() {
    std::filesystem::remove(bookFile());
    std::abort();
}

struct Fixture {
    TPtr<CLocalBook> book;
    TPtr<CTopic> root;
    int32_t topics = 0;
    std::string xml;
};

// The export of the topic and its subtree, walked along the child keys.
void exportTopic(CTopic& topic, std::string& xml) {
    std::string element = topic.GetTitle();
    for (char& c : element) c = AsciiLower(c);
    xml += "<" + element + " Name=\"" + topic.GetName() + "\">";
    TPtr<CFindList> children = new CFindList;
    topic.FindTargets(children, TPtr<CBook>(), "", ChildType);
    for (int32_t i = 1; i <= children->Number(); ++i) {
        TPtr<CTopic> child = topic.ReadTopic(children->FindItem(i));
        exportTopic(*child, xml);
    }
    xml += "</" + element + ">";
}

Fixture& fixture() {
    static Fixture made = [] {
        Fixture f;
        CFactory::CreateInstance();
        CSystem::CreateInstance();
        const std::string path = bookFile();
        std::filesystem::remove(path);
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
        for (int32_t c = 0; c < kChapters; ++c) {
            const std::string name = "c" + std::to_string(c);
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
        exportTopic(*f.root, f.xml);
        return f;
    }();
    return made;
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
    const int result = bench::RunWithRatios(argc, argv, pairs);
    std::filesystem::remove(bookFile());
    return result;
}
