// Sorted insertion into a string list against the standard library's ordered multiset (and,
// without duplicates, its ordered set). The list keeps its lines in a linked list; once it holds
// a few lines, an index of them beside the links lets each insertion find its place by halving
// the lines instead of walking them.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/core/strlist.h"
#include "bench/ratio.h"

namespace {

// Lines in a fixed pseudo-random order, shaped like configuration and message lines.
std::vector<std::string> makeLines(int64_t n) {
    std::mt19937 draw(42);
    std::vector<std::string> lines;
    lines.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i)
        lines.push_back("Entry " + std::to_string(draw() % 1000000) + " = value");
    return lines;
}

// The list's default order: ignoring case by lowering, equal lines kept in insertion order.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            char x = a[i];
            char y = b[i];
            if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
            if (x != y) return (unsigned char)x < (unsigned char)y;
        }
        return a.size() < b.size();
    }
};

void StrListSortedInsert(benchmark::State& state) {
    const std::vector<std::string> lines = makeLines(state.range(0));
    for (auto _ : state) {
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : lines) list->StrInsert(line.c_str(), atSorted);
        benchmark::DoNotOptimize(list->Number());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MultisetInsert(benchmark::State& state) {
    const std::vector<std::string> lines = makeLines(state.range(0));
    for (auto _ : state) {
        std::multiset<std::string, NoCaseLess> set;
        for (const std::string& line : lines) set.insert(line);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StrListSortedUniqueInsert(benchmark::State& state) {
    const std::vector<std::string> lines = makeLines(state.range(0));
    for (auto _ : state) {
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : lines) list->StrInsert(line.c_str(), atSortedUnique);
        benchmark::DoNotOptimize(list->Number());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SetInsert(benchmark::State& state) {
    const std::vector<std::string> lines = makeLines(state.range(0));
    for (auto _ : state) {
        std::set<std::string, NoCaseLess> set;
        for (const std::string& line : lines) set.insert(line);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(StrListSortedInsert)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(MultisetInsert)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(StrListSortedUniqueInsert)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(SetInsert)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"StrListSortedInsert/5000", "MultisetInsert/5000"},
                                 {"StrListSortedInsert/50000", "MultisetInsert/50000"},
                                 {"StrListSortedUniqueInsert/50000", "SetInsert/50000"}});
}
