// The book session's main tree expanding and collapsing a root of 5,000 children (each child
// read as a topic, tested for children of its own, inserted at its sorted place and its Run
// field looked at; the collapse drops them and tests the root for children again), with the
// paints it causes, beside the same 5,000 manifests read straight from the book store: the
// child-of key looked up, each node's manifest read and each child's own child-of key tested.
// The book goes to the folder named by TOLVANE_BENCH_DIR, /dev/shm by default, and is made once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/book/findlist.h"
#include "bench/bookbench.h"
#include "bench/ratio.h"

namespace {

constexpr int32_t kChildren = 5000;

const std::string& bookPath() {
    static const std::string path = bench::BookPath("tolvane-bench-session.tov");
    return path;
}

bench::SessionScene& scene() {
    static bench::SessionScene s([] {
        return bench::MakeChildBook(
            bookPath(), kChildren, [](int32_t i) { return "Child" + std::to_string(i); },
            [](int32_t i) { return bench::ShuffledTitle(i, kChildren); });
    });
    return s;
}

void BM_ExpandCollapse(benchmark::State& state) {
    bench::SessionScene& s = scene();
    if (!s.ok) return state.SkipWithError("no session");
    CBookSessionTreeWindow* tree = s.session->GetTreeWindow();
    TPtr<CTree> root(s.session->GetRootTopic());
    for (auto _ : state) {
        tree->OpenNode(root, 0);
        bench::Pump();
        if (root->CList::Number() != kChildren) std::abort();
        tree->OpenNode(root, 0);
        bench::Pump();
        if (root->CList::Number() != 1) std::abort();
    }
}
BENCHMARK(BM_ExpandCollapse)->Unit(benchmark::kMillisecond);

void BM_StoreReads(benchmark::State& state) {
    bench::SessionScene& s = scene();
    if (!s.ok) return state.SkipWithError("no session");
    TPtr<CBook> book(s.book);
    for (auto _ : state) {
        TPtr<CFindList> children = new CFindList;
        children->FindKey(book, 'A', ":C.ROOT", false);
        int32_t read = 0;
        for (CItem* item = children->HeadRaw(); item; item = item->NextRaw()) {
            auto* hit = static_cast<CFindItem*>(item);
            TPtr<CAtom> manifest = book->GetManifest(hit->GetRef());
            if (!manifest) std::abort();
            const std::string name =
                static_cast<CManifest*>(manifest.Ptr())->GetManifestField("Name");
            benchmark::DoNotOptimize(book->HasTargets('A', (":C." + name).c_str(), true));
            ++read;
        }
        if (read != kChildren) std::abort();
    }
}
BENCHMARK(BM_StoreReads)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The book and the session are made before any benchmark times anything.
    scene();
    const int result = bench::RunWithRatios(argc, argv, {{"BM_ExpandCollapse", "BM_StoreReads"}});
    scene().Close();
    bench::RemoveBook(bookPath());
    return result;
}
