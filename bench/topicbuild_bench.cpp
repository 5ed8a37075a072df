// A book built by CTopic::MakeTopic: 1,000, 5,000 and 25,000 children of one root, all under
// the one title "Section", beside the same children each under a title of its own. Every child
// adds itself to the root's child-of chain; under one title it also adds itself to the title's
// alias chain, so both figures show what adding to a long chain costs. "perTopic" is the time
// per topic (seconds); it should stay flat as the book grows, and the ratio near 1. A topic
// costs a fraction of a millisecond, so the largest book keeps the whole run under a minute.
//
// The books go to the folder named by TOLVANE_BENCH_DIR, /dev/shm by default.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/book/localbook.h"
#include "base/core/factory.h"
#include "bench/ratio.h"
#include "window/system/events/system.h"
#include "window/topics/topic.h"

namespace {

std::string folder() {
    const char* named = std::getenv("TOLVANE_BENCH_DIR");
    return named && *named ? named : "/dev/shm";
}

std::string bookPath() { return folder() + "/tolvane-bench-topicbuild.tov"; }

TPtr<CStrList> manifestTemplate() {
    TPtr<CStrList> lines = new CStrList;
    for (const char* line : {"[Manifest]", "Name=", "Title=", "Source="}) {
        lines->StrInsert(line, atTail);
    }
    return lines;
}

// A new book with the root "Root", sized for the keys its topics make (a name and a
// parent-of key each).
TPtr<CTopic> newRoot(int64_t topics) {
    std::filesystem::remove(bookPath());
    TPtr<CLocalBook> book = new CLocalBook(bookPath().c_str());
    if (!book->Create(2, 8, 16, 48, int32_t(3 * topics + 100)) || !book->Open()) std::abort();
    book->SetManifestTemplate(manifestTemplate());
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(TPtr<CBook>(book));
    if (!maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", "")) std::abort();
    TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
    if (!root) std::abort();
    return root;
}

void build(benchmark::State& state, bool oneTitle) {
    const int64_t topics = state.range(0);
    CFactory::CreateInstance();
    CSystem::CreateInstance();
    for (auto _ : state) {
        state.PauseTiming();
        TPtr<CTopic> root = newRoot(topics);
        state.ResumeTiming();
        for (int64_t i = 0; i < topics; ++i) {
            std::string name = "T";
            name += std::to_string(i);
            std::string title = "Section";
            if (!oneTitle) title.append(" ").append(name);
            if (!root->MakeTopic(TPtr<CBook>(), title.c_str(), name.c_str(), "", "")) {
                std::abort();
            }
        }
        state.PauseTiming();
        root->Flush();
        root->GetBook()->Close();
        state.ResumeTiming();
    }
    state.counters["perTopic"] = benchmark::Counter(
        double(topics), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OneTitle(benchmark::State& state) { build(state, true); }
void BM_OwnTitles(benchmark::State& state) { build(state, false); }

BENCHMARK(BM_OneTitle)->Arg(1000)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnTitles)->Arg(1000)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int result = bench::RunWithRatios(argc, argv,
                                            {{"BM_OneTitle/1000", "BM_OwnTitles/1000"},
                                             {"BM_OneTitle/5000", "BM_OwnTitles/5000"},
                                             {"BM_OneTitle/25000", "BM_OwnTitles/25000"}});
    std::filesystem::remove(bookPath());
    return result;
}
