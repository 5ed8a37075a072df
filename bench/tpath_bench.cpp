// Topic paths parsed: 100,000 paths of about 40 characters, each parsed into its fields and
// postfix text, beside libxml2 compiling the same texts as XPath expressions (xmlXPathCompile).
// The paths use only what both languages read alike: steps with axes, predicates, operators,
// function calls and literals.
#include <libxml/xpath.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/ratio.h"
#include "window/topics/tpath.h"

namespace {

constexpr size_t kPaths = 100000;

// The paths, made once: the templates in turn, each with the path's number in it.
const std::vector<std::string>& paths() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> list;
        list.reserve(kPaths);
        for (size_t n = 0; n < kPaths; ++n) {
            const std::string i = std::to_string(n % 1000);
            switch (n % 4) {
                case 0:
                    list.push_back("chapter[" + i + "]/section[@title = 't" + i + "']/note");
                    break;
                case 1: list.push_back("//item[position() < " + i + " and @kind != 'x']"); break;
                case 2: list.push_back("count(../part[@id = 'k" + i + "']) > " + i + " + 1"); break;
                default:
                    list.push_back("ancestor::book/child::page[last() - " + i + "]/line");
                    break;
            }
        }
        return list;
    }();
    return made;
}

void ours(benchmark::State& state) {
    const std::vector<std::string>& list = paths();
    CTPath path{TPtr<CBook>()};
    for (auto _ : state) {
        for (const std::string& text : list) {
            const std::string postfix = path.Parse(text.c_str());
            if (path.Error() != 0) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(postfix.data());
        }
    }
}

void libxml2(benchmark::State& state) {
    const std::vector<std::string>& list = paths();
    for (auto _ : state) {
        for (const std::string& text : list) {
            xmlXPathCompExprPtr compiled = xmlXPathCompile(BAD_CAST text.c_str());
            if (!compiled) state.SkipWithError("compile failed");
            benchmark::DoNotOptimize(compiled);
            xmlXPathFreeCompExpr(compiled);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ours", ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("libxml2", libxml2)->Unit(benchmark::kMillisecond);
    return bench::RunWithRatios(argc, argv, {{"ours", "libxml2"}});
}
