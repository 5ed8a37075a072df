// Loading and saving a 10 MB XML document: CDocument from a block and from a file, against
// expat alone (empty handlers, the floor under any expat loader) and libxml2's tree loader
// (xmlReadMemory); the save against libxml2's xmlDocDumpMemory. Each load also frees the tree
// it built; the load alone and the free alone stand beside libxml2's as well. The documents are
// generated once, in three shapes (the benchmark's argument): 0, records with attributes (an id
// among them), text with entities, an empty element and a comment, inside one root element;
// 1, branches nested 40 deep, each element with a dozen attributes, each branch ending in a text
// of a few kilobytes; 2, records whose bodies mix text with inline elements and an entity,
// among short element texts with a few attributes. The growth loads each shape at three sizes
// a factor 10 apart, with the time per node.
//
// The memory figures load the document once on each side and report the heap bytes the loaded
// tree holds, those bytes per node (elements, attributes, comments and texts other than blanks,
// the nodes both trees hold), and what loading it adds to the peak resident size of a process.
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "bench/ratio.h"
#include "tests/support/scratch.h"

namespace {

constexpr size_t kDocumentSize = 10u << 20;
constexpr int64_t kShapes = 3;
// Each run first works this long untimed: the heap merges the small chunks that an earlier run
// freed when a large block is next asked for, whoever asks, so the first load after another
// run's free pays for that run, and the first load of a run may meet a heap given back to the
// system. The timed loads then pay for their own frees alone.
constexpr double kWarmUp = 0.1;

std::string makeRecords(size_t size) {
    std::string text = "<?xml version=\"1.0\"?>\n<catalog version=\"2\">\n";
    for (int32_t n = 0; text.size() < size; ++n) {
        const std::string i = std::to_string(n);
        text += "  <book id=\"b" + i + "\" lang=\"en\" price=\"" + std::to_string(n % 97) +
                ".50\">\n    <title>Title number " + i + " &amp; more</title>\n" +
                "    <author first=\"Ann\" last=\"Smith\"/>\n" +
                "    <description>A description of book " + i +
                " that runs to a few words, &lt;with&gt; escapes.</description>\n" +
                "    <!-- note " + i + " -->\n  </book>\n";
    }
    return text + "</catalog>\n";
}

// Deep nesting, many attributes, long texts.
std::string makeBranches(size_t size) {
    constexpr int32_t kDepth = 40;
    constexpr int32_t kAttributes = 12;
    std::string text = "<?xml version=\"1.0\"?>\n<forest>\n";
    for (int32_t n = 0; text.size() < size; ++n) {
        const std::string i = std::to_string(n);
        for (int32_t d = 0; d < kDepth; ++d) {
            text.append("<level id=\"n").append(i).append("-").append(std::to_string(d));
            text.append("\"");
            for (int32_t a = 0; a < kAttributes - 1; ++a) {
                text.append(" attribute").append(std::to_string(a)).append("=\"value ");
                text.append(std::to_string(a * d)).append(" of branch ").append(i).append("\"");
            }
            text.append(">");
        }
        for (int32_t line = 0; line < 40; ++line) {
            text.append("Line ").append(std::to_string(line)).append(" of branch ").append(i);
            text.append(", a long text with &amp; and &lt; in it.\n");
        }
        for (int32_t d = 0; d < kDepth; ++d) text.append("</level>");
        text.append("\n");
    }
    return text + "</forest>\n";
}

// Mixed content: text and inline elements side by side in one body.
std::string makeMixed(size_t size) {
    std::string text = "<?xml version=\"1.0\"?>\n<notes>\n";
    for (int32_t n = 0; text.size() < size; ++n) {
        const std::string i = std::to_string(n);
        text.append("  <note id=\"n").append(i).append("\" kind=\"memo\" level=\"");
        text.append(std::to_string(n % 5)).append("\">\n    <subject>Subject ").append(i);
        text.append("</subject>\n    <body>Some <em>mixed</em> text &amp; an entity for ");
        text.append(i).append("<br/>more text</body>\n    <sign by=\"Ann\">A. ").append(i);
        text.append("</sign>\n  </note>\n");
    }
    return text + "</notes>\n";
}

std::string makeDocument(int64_t shape, size_t size = kDocumentSize) {
    switch (shape) {
        case 0: return makeRecords(size);
        case 1: return makeBranches(size);
        default: return makeMixed(size);
    }
}

struct Fixture {
    explicit Fixture(int64_t shape) : text(makeDocument(shape)) {
        if (folder.Path().empty()) return;
        name = folder / "doc.xml";
        std::ofstream(name, std::ios::binary) << text;
    }
    std::string text;
    const tltest::ScratchDir folder;
    std::string name;
};

const Fixture& fixture(int64_t shape) {
    static Fixture records(0);
    static Fixture branches(1);
    static Fixture mixed(2);
    switch (shape) {
        case 0: return records;
        case 1: return branches;
        default: return mixed;
    }
}

const Fixture& fixture(const benchmark::State& state) { return fixture(state.range(0)); }

void bytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture(state).text.size()));
}

void ExpatEmptyHandlers(benchmark::State& state) {
    const std::string& text = fixture(state).text;
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\xFE');
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        XML_SetCommentHandler(parser, [](void*, const XML_Char*) {});
        if (XML_Parse(parser, text.data(), int(text.size()), XML_TRUE) != XML_STATUS_OK) {
            state.SkipWithError("expat failed");
        }
        XML_ParserFree(parser);
    }
    bytes(state);
}

void Libxml2ReadMemory(benchmark::State& state) {
    const std::string& text = fixture(state).text;
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "doc.xml", nullptr, 0);
        if (!doc) state.SkipWithError("libxml2 failed");
        xmlFreeDoc(doc);
    }
    bytes(state);
}

void DocumentLoadBlock(benchmark::State& state) {
    TPtr<CBlock> block = new CBlock(fixture(state).text.c_str(), 0);
    for (auto _ : state) {
        TPtr<CDocument> doc = new CDocument;
        if (!doc->LoadEx(block)) state.SkipWithError("load failed");
    }
    bytes(state);
}

// The load and the free apart: the clock stops around the other.
void Libxml2LoadOnly(benchmark::State& state) {
    const std::string& text = fixture(state).text;
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "doc.xml", nullptr, 0);
        if (!doc) state.SkipWithError("libxml2 failed");
        state.PauseTiming();
        xmlFreeDoc(doc);
        state.ResumeTiming();
    }
    bytes(state);
}

void Libxml2FreeOnly(benchmark::State& state) {
    const std::string& text = fixture(state).text;
    for (auto _ : state) {
        state.PauseTiming();
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "doc.xml", nullptr, 0);
        if (!doc) state.SkipWithError("libxml2 failed");
        state.ResumeTiming();
        xmlFreeDoc(doc);
    }
    bytes(state);
}

void DocumentLoadOnly(benchmark::State& state) {
    TPtr<CBlock> block = new CBlock(fixture(state).text.c_str(), 0);
    for (auto _ : state) {
        TPtr<CDocument> doc = new CDocument;
        if (!doc->LoadEx(block)) state.SkipWithError("load failed");
        state.PauseTiming();
        doc = nullptr;
        state.ResumeTiming();
    }
    bytes(state);
}

void DocumentFreeOnly(benchmark::State& state) {
    TPtr<CBlock> block = new CBlock(fixture(state).text.c_str(), 0);
    for (auto _ : state) {
        state.PauseTiming();
        TPtr<CDocument> doc = new CDocument;
        if (!doc->LoadEx(block)) state.SkipWithError("load failed");
        state.ResumeTiming();
        doc = nullptr;
    }
    bytes(state);
}

// The nodes of the document as both trees hold them, defined below.
double nodeCount(CNode* top);

// The load at a hundredth, a tenth and the whole of the document's size (the second argument),
// with its time per node: the same at each size while each node costs the same.
void DocumentLoadGrowth(benchmark::State& state) {
    const std::string text = makeDocument(state.range(0), size_t(state.range(1)));
    TPtr<CBlock> block = new CBlock(text.c_str(), 0);
    double nodes = 0;
    {
        TPtr<CDocument> counted = new CDocument;
        counted->LoadEx(block);
        nodes = nodeCount(counted.Ptr());
    }
    for (auto _ : state) {
        TPtr<CDocument> doc = new CDocument;
        if (!doc->LoadEx(block)) state.SkipWithError("load failed");
    }
    state.counters["nodes"] = nodes;
    state.counters["time_per_node"] = benchmark::Counter(
        nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void DocumentLoadFile(benchmark::State& state) {
    const std::string& name = fixture(state).name;
    for (auto _ : state) {
        TPtr<CDocument> doc = new CDocument;
        if (!doc->Load(name.c_str())) state.SkipWithError("load failed");
    }
    bytes(state);
}

void DocumentSaveBlock(benchmark::State& state) {
    TPtr<CDocument> doc = new CDocument;
    doc->LoadEx(TPtr<CBlock>(new CBlock(fixture(state).text.c_str(), 0)));
    TPtr<CBlock> block = new CBlock;
    for (auto _ : state) {
        if (!doc->SaveEx(block)) state.SkipWithError("save failed");
    }
    bytes(state);
}

void Libxml2DumpMemory(benchmark::State& state) {
    const std::string& text = fixture(state).text;
    xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "doc.xml", nullptr, 0);
    for (auto _ : state) {
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &out, &size);
        benchmark::DoNotOptimize(size);
        xmlFree(out);
    }
    xmlFreeDoc(doc);
    bytes(state);
}

double nodeCount(CNode* top) {
    double count = 0;
    for (CNode* node = top->FirstChildPtr(); node;) {
        ++count;
        if (CNamedNodeMap* map = node->AttributesPtr()) count += map->Number();
        if (CNode* child = node->FirstChildPtr()) {
            node = child;
            continue;
        }
        while (node != top && !node->NextSiblingPtr()) node = node->ParentPtr();
        node = node == top ? nullptr : node->NextSiblingPtr();
    }
    return count;
}

double heapInUse() { return double(mallinfo2().uordblks); }

// What a load adds to the peak resident size of a child process that makes the text and
// loads it; measured before the benchmarks run, while this process is still small (a child
// starts from its parent's resident size).
struct Peaks {
    double ours = 0;
    double theirs = 0;
};
Peaks peaks[kShapes];

double maxResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

template <class Load>
double peakAdded(int64_t shape, Load load) {
    int ends[2];
    if (pipe(ends) != 0) return 0;
    const pid_t child = fork();
    if (child == 0) {
        const std::string text = makeDocument(shape);
        const double before = maxResident();
        load(text);
        const double added = maxResident() - before;
        (void)!write(ends[1], &added, sizeof added);
        _exit(0);
    }
    close(ends[1]);
    double added = 0;
    if (child < 0 || read(ends[0], &added, sizeof added) != ssize_t(sizeof added)) added = 0;
    close(ends[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return added;
}

void measurePeaks() {
    for (int64_t shape = 0; shape < kShapes; ++shape) {
        peaks[shape].ours = peakAdded(shape, [](const std::string& text) {
            TPtr<CDocument> doc = new CDocument;
            doc->LoadEx(TPtr<CBlock>(new CBlock(text.c_str(), 0)));
        });
        peaks[shape].theirs = peakAdded(shape, [](const std::string& text) {
            xmlFreeDoc(xmlReadMemory(text.data(), int(text.size()), "doc.xml", nullptr, 0));
        });
    }
}

// heap_read_MB: the heap the tree holds once every attribute has been read as a node (a loaded
// tree keeps an element's attributes as texts until its map is asked for).
void memoryCounters(benchmark::State& state, double heap, double read, double nodes, double peak) {
    state.counters["heap_MB"] = heap / double(1 << 20);
    state.counters["heap_read_MB"] = read / double(1 << 20);
    state.counters["bytes_per_node"] = heap / nodes;
    state.counters["peak_rss_added_MB"] = peak / double(1 << 20);
    state.counters["nodes"] = nodes;
}

void DocumentMemory(benchmark::State& state) {
    TPtr<CBlock> block = new CBlock(fixture(state).text.c_str(), 0);
    double heap = 0;
    double read = 0;
    double nodes = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        TPtr<CDocument> doc = new CDocument;
        if (!doc->LoadEx(block)) state.SkipWithError("load failed");
        heap = heapInUse() - before;
        nodes = nodeCount(doc.Ptr());
        read = heapInUse() - before;
    }
    memoryCounters(state, heap, read, nodes, peaks[state.range(0)].ours);
}

void Libxml2Memory(benchmark::State& state) {
    const std::string& text = fixture(state).text;
    TPtr<CDocument> ours = new CDocument;
    ours->LoadEx(TPtr<CBlock>(new CBlock(text.c_str(), 0)));
    const double nodes = nodeCount(ours.Ptr());
    ours = nullptr;
    double heap = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), "doc.xml", nullptr, 0);
        if (!doc) state.SkipWithError("libxml2 failed");
        heap = heapInUse() - before;
        xmlFreeDoc(doc);
    }
    memoryCounters(state, heap, heap, nodes, peaks[state.range(0)].theirs);
}

}  // namespace

// The timed figures, for each shape, each run warmed up first.
#define XML_BENCH(name)                 \
    BENCHMARK(name)                     \
        ->MinWarmUpTime(kWarmUp)        \
        ->Unit(benchmark::kMillisecond) \
        ->DenseRange(0, kShapes - 1)
XML_BENCH(ExpatEmptyHandlers);
XML_BENCH(Libxml2ReadMemory);
XML_BENCH(DocumentLoadBlock);
XML_BENCH(Libxml2LoadOnly);
XML_BENCH(DocumentLoadOnly);
XML_BENCH(Libxml2FreeOnly);
XML_BENCH(DocumentFreeOnly);
BENCHMARK(DocumentLoadGrowth)
    ->MinWarmUpTime(kWarmUp)
    ->Unit(benchmark::kMillisecond)
    ->ArgsProduct({{0, 1, 2},
                   {int64_t(kDocumentSize / 100), int64_t(kDocumentSize / 10),
                    int64_t(kDocumentSize)}});
XML_BENCH(DocumentLoadFile);
XML_BENCH(DocumentSaveBlock);
XML_BENCH(Libxml2DumpMemory);
BENCHMARK(DocumentMemory)->Unit(benchmark::kMillisecond)->DenseRange(0, kShapes - 1)->Iterations(1);
BENCHMARK(Libxml2Memory)->Unit(benchmark::kMillisecond)->DenseRange(0, kShapes - 1)->Iterations(1);

// The times of each shape beside libxml2's and beside expat's alone; the memory figures stand
// in their own rows.
int main(int argc, char** argv) {
    measurePeaks();
    std::vector<bench::Pair> pairs;
    for (int64_t shape = 0; shape < kShapes; ++shape) {
        const auto named = [shape](const char* name) {
            char warmUp[32];
            std::snprintf(warmUp, sizeof warmUp, "/min_warmup_time:%.3f", kWarmUp);
            return std::string(name).append("/").append(std::to_string(shape)).append(warmUp);
        };
        for (const char* ours : {"DocumentLoadBlock", "DocumentLoadFile"}) {
            pairs.push_back({named(ours), named("Libxml2ReadMemory")});
            pairs.push_back({named(ours), named("ExpatEmptyHandlers")});
        }
        pairs.push_back({named("DocumentLoadOnly"), named("Libxml2LoadOnly")});
        pairs.push_back({named("DocumentFreeOnly"), named("Libxml2FreeOnly")});
        pairs.push_back({named("DocumentSaveBlock"), named("Libxml2DumpMemory")});
    }
    return bench::RunWithRatios(argc, argv, pairs);
}
