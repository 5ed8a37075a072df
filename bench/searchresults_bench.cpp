// A "Search Results" window over 10,000 hits (the search, its topic filled from the hits, the
// window opened on it and entered into the session's table) beside making the find list alone,
// the same search of the same book. Beside them, the fill alone: the hits read as child topics
// whole (ReadSearch, as the window once filled its topic), with their manifests left for later
// (ReadSearchDeferred) and with that and the facts of the hits kept from one search to the next
// (as the session's windows fill it). The book goes to the folder named by
// TOLVANE_BENCH_DIR, /dev/shm by default, and is made once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/book/search.h"
#include "bench/bookbench.h"
#include "bench/ratio.h"

namespace {

constexpr int32_t kHits = 10000;
constexpr const char* kQuery = "common";

const std::string& bookPath() {
    static const std::string path = bench::BookPath("tolvane-bench-searchresults.tov");
    return path;
}

// Root and 10,000 children, each titled "Common": one word that every topic's title key holds.
bench::SessionScene& scene() {
    static bench::SessionScene s([] {
        return bench::MakeChildBook(
            bookPath(), kHits, [](int32_t i) { return "Hit" + std::to_string(i); },
            [](int32_t) { return std::string("Common"); });
    });
    return s;
}

TPtr<CFindList> search(bench::SessionScene& s) {
    TPtr<CSearch> searching = new CSearch(TPtr<CBook>(s.book));
    TPtr<CFindList> finds = searching->Search("", kQuery, false);
    if (!finds || finds->Number() != kHits) std::abort();
    return finds;
}

void BM_SearchResults(benchmark::State& state) {
    bench::SessionScene& s = scene();
    if (!s.ok) return state.SkipWithError("no session");
    for (auto _ : state) {
        s.session->ShowFinds((std::string("Search: ") + kQuery).c_str(), search(s));
        bench::Pump();
        state.PauseTiming();
        // The window the search opened closes as the user closes it, untimed; the session
        // lets it go, and its topics with it.
        for (CItem* child = s.session->HeadRaw(); child; child = child->NextRaw()) {
            auto* window = static_cast<CWindow*>(child);
            if (window != s.session->GetTreeWindow() && window->IsOpen()) {
                CEvent::Send(window, nullptr, WDE_CLOSE, nullptr, 0);
                break;
            }
        }
        bench::Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchResults)->Unit(benchmark::kMillisecond);

enum class Fill { whole, deferred, kept };

// The search and the fill of a results topic, which goes again untimed.
template <Fill fill>
void BM_Fill(benchmark::State& state) {
    bench::SessionScene& s = scene();
    if (!s.ok) return state.SkipWithError("no session");
    CHitFacts kept;
    for (auto _ : state) {
        TPtr<CTopic> results = new CTopic;
        results->SetBook(s.book);
        TPtr<CFindList> finds = search(s);
        const bool read = fill == Fill::whole
                              ? results->ReadSearch(finds, "", "", "")
                              : results->ReadSearchDeferred(finds, "", "", "",
                                                            fill == Fill::kept ? &kept : nullptr);
        if (!read || results->CList::Number() != kHits) std::abort();
        state.PauseTiming();
        results = TPtr<CTopic>();
        state.ResumeTiming();
    }
}
void BM_ReadSearch(benchmark::State& state) { BM_Fill<Fill::whole>(state); }
void BM_ReadSearchDeferred(benchmark::State& state) { BM_Fill<Fill::deferred>(state); }
void BM_ReadSearchKept(benchmark::State& state) { BM_Fill<Fill::kept>(state); }
BENCHMARK(BM_ReadSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSearchDeferred)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSearchKept)->Unit(benchmark::kMillisecond);

void BM_FindList(benchmark::State& state) {
    bench::SessionScene& s = scene();
    if (!s.ok) return state.SkipWithError("no session");
    for (auto _ : state) benchmark::DoNotOptimize(search(s));
}
BENCHMARK(BM_FindList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The book and the session are made before any benchmark times anything.
    scene();
    const int result = bench::RunWithRatios(argc, argv,
                                            {{"BM_SearchResults", "BM_FindList"},
                                             {"BM_ReadSearch", "BM_FindList"},
                                             {"BM_ReadSearchDeferred", "BM_FindList"},
                                             {"BM_ReadSearchKept", "BM_FindList"}});
    scene().Close();
    bench::RemoveBook(bookPath());
    return result;
}
