// A topic with 10,000 children expanded (ReadTargets: every child read as a topic, tested for
// children of its own and inserted at its sorted place) beside the same nodes read straight
// from the book store: the child-of key looked up, each node's manifest read and each child's
// own child-of key tested. The book goes to the folder named by TOLVANE_BENCH_DIR, /dev/shm by
// default, and is made once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/book/findlist.h"
#include "bench/bookbench.h"
#include "bench/ratio.h"

namespace {

constexpr int32_t kChildren = 10000;

const std::string& bookPath() {
    static const std::string path = bench::BookPath("tolvane-bench-topics.tov");
    return path;
}

// The book with Root and its children, made on first use.
TPtr<CLocalBook> book() {
    static TPtr<CLocalBook> made = [] {
        CFactory::CreateInstance();
        CSystem::CreateInstance();
        return bench::MakeChildBook(
            bookPath(), kChildren, [](int32_t i) { return "Child" + std::to_string(i); },
            [](int32_t i) { return bench::ShuffledTitle(i, kChildren); });
    }();
    return made;
}

void BM_ReadTargets(benchmark::State& state) {
    TPtr<CLocalBook> b = book();
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(b);
    for (auto _ : state) {
        TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
        if (!root->ReadTargets(TPtr<CBook>(), "", "C", "", "")) std::abort();
        if (root->CList::Number() != kChildren) std::abort();
        root->Flush();
    }
}
BENCHMARK(BM_ReadTargets)->Unit(benchmark::kMillisecond);

void BM_StoreReads(benchmark::State& state) {
    TPtr<CLocalBook> b = book();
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
        if (read != kChildren) std::abort();
    }
}
BENCHMARK(BM_StoreReads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(argc, argv, {{"BM_ReadTargets", "BM_StoreReads"}});
    std::filesystem::remove(bookPath());
    return result;
}
