// A topic with 100, 1,000 and 10,000 children expanded (ReadTargets: every child read as a topic,
// tested for children of its own and inserted at its sorted place) beside the same nodes read
// straight from the book store: the child-of key looked up, each node's manifest read and each
// child's own child-of key tested. A book per size goes to the folder named by
// TOLVANE_BENCH_DIR, /dev/shm by default, and is made once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/book/findlist.h"
#include "bench/bookbench.h"
#include "bench/ratio.h"

namespace {

constexpr int32_t kSizes[] = {100, 1000, 10000};

std::string bookPath(int32_t children) {
    return bench::BookPath(("tolvane-bench-topics-" + std::to_string(children) + ".tov").c_str());
}

// The book with Root and that many children, made on first use.
TPtr<CLocalBook> book(int32_t children) {
    static std::map<int32_t, TPtr<CLocalBook>> made;
    TPtr<CLocalBook>& one = made[children];
    if (!one) {
        CFactory::CreateInstance();
        CSystem::CreateInstance();
        one = bench::MakeChildBook(
            bookPath(children), children, [](int32_t i) { return "Child" + std::to_string(i); },
            [children](int32_t i) { return bench::ShuffledTitle(i, children); });
    }
    return one;
}

void BM_ReadTargets(benchmark::State& state) {
    const auto children = int32_t(state.range(0));
    TPtr<CLocalBook> b = book(children);
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(b);
    for (auto _ : state) {
        TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
        if (!root->ReadTargets(TPtr<CBook>(), "", "C", "", "")) std::abort();
        if (root->CList::Number() != children) std::abort();
        root->Flush();
    }
}
BENCHMARK(BM_ReadTargets)
    ->Unit(benchmark::kMillisecond)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2]);

void BM_StoreReads(benchmark::State& state) {
    const auto size = int32_t(state.range(0));
    TPtr<CLocalBook> b = book(size);
    for (auto _ : state) {
        TPtr<CFindList> root = new CFindList;
        root->FindKey(TPtr<CBook>(b), 'N', "Root", false);
        TPtr<CFindList> children = new CFindList;
        children->FindKey(TPtr<CBook>(b), 'A', ":C.ROOT", false);
        int32_t read = 0;
        for (CItem* item = children->HeadRaw(); item; item = item->NextRaw()) {
            auto* hit = static_cast<CFindItem*>(item);
            TPtr<CAtom> manifest = b->GetManifest(hit->GetRef());
            if (!manifest) std::abort();
            const std::string name =
                static_cast<CManifest*>(manifest.Ptr())->GetManifestField("Name");
            benchmark::DoNotOptimize(b->HasTargets('A', (":C." + name).c_str(), true));
            ++read;
        }
        if (read != size) std::abort();
    }
}
BENCHMARK(BM_StoreReads)
    ->Unit(benchmark::kMillisecond)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2]);

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::Pair> pairs;
    for (const int32_t children : kSizes) {
        const std::string size = "/" + std::to_string(children);
        pairs.push_back({"BM_ReadTargets" + size, "BM_StoreReads" + size});
    }
    const int result = bench::RunWithRatios(argc, argv, pairs);
    for (const int32_t children : kSizes) bench::RemoveBook(bookPath(children));
    return result;
}
