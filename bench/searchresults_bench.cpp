// A "Search Results" window over 10,000 hits (the search, its topic filled from the hits, the
// window opened on it and entered into the session's table) beside making the find list alone,
// the same search of the same book. The book goes to the folder named by TOLVANE_BENCH_DIR,
// /dev/shm by default, and is made once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/book/localbook.h"
#include "base/book/search.h"
#include "base/core/factory.h"
#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "window/wendra.h"

namespace {

constexpr int32_t kHits = 10000;
constexpr const char* kQuery = "common";

std::string folder() {
    const char* named = std::getenv("TOLVANE_BENCH_DIR");
    return named && *named ? named : "/dev/shm";
}

std::string bookPath() { return folder() + "/tolvane-bench-searchresults.tov"; }

class QuietRuntime : public CZintra {
public:
    bool LoadEx(const char*, bool, bool, void*) override { return true; }
};

// Root and 10,000 children, each titled "Common": one word that every topic's title key holds.
TPtr<CLocalBook> makeBook() {
    std::filesystem::remove(bookPath());
    TPtr<CLocalBook> made = new CLocalBook(bookPath().c_str());
    if (!made->Create(2, 8, 16, 48, 6 * kHits) || !made->Open()) std::abort();
    TPtr<CStrList> lines = new CStrList;
    for (const char* line : {"[Manifest]", "Name=", "Title=", "Source=", "Run=", "ReadKeys="})
        lines->StrInsert(line, atTail);
    made->SetManifestTemplate(lines);
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(made);
    if (!maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", "")) std::abort();
    TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
    for (int32_t i = 0; i < kHits; ++i) {
        const std::string name = "Hit" + std::to_string(i);
        if (!root->MakeTopic(TPtr<CBook>(), "Common", name.c_str(), "", "")) std::abort();
    }
    return made;
}

struct Scene {
    Scene() {
        CEvent::Initialize();
        CSystem::CreateInstance();
        CFactory::CreateInstance();
        CSystem::GetInstance()->Zintra(runtime.Ptr());
        app = new bench::anApplication;
        font = new CFont;
        if (!app->InitInstance() || !font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false)) return;
        app->SetDefaultFont(font);
        app->SetCmdShow(gui::SW_SHOW);
        book = makeBook();
        session = new CBookSession(app, new CRect, WDW_FRAME, "Bench");
        session->SetBook(book);
        ok = session->Open();
        bench::Pump();
    }
    bool ok = false;
    TPtr<QuietRuntime> runtime = new QuietRuntime;
    TPtr<CApplication> app;
    TPtr<CFont> font;
    TPtr<CLocalBook> book;
    TPtr<CBookSession> session;
};

Scene& scene() {
    static Scene s;
    return s;
}

TPtr<CFindList> search(Scene& s) {
    TPtr<CSearch> searching = new CSearch(TPtr<CBook>(s.book));
    TPtr<CFindList> finds = searching->Search("", kQuery, false);
    if (!finds || finds->Number() != kHits) std::abort();
    return finds;
}

void BM_SearchResults(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) return state.SkipWithError("no session");
    for (auto _ : state) {
        s.session->ShowFinds((std::string("Search: ") + kQuery).c_str(), search(s));
        bench::Pump();
        state.PauseTiming();
        // The window the search opened goes again, untimed.
        for (CItem* child = s.session->HeadRaw(); child; child = child->NextRaw()) {
            auto* window = static_cast<CWindow*>(child);
            if (window != s.session->GetTreeWindow() && window->IsOpen()) {
                window->Close();
                break;
            }
        }
        bench::Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchResults)->Unit(benchmark::kMillisecond);

void BM_FindList(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) return state.SkipWithError("no session");
    for (auto _ : state) benchmark::DoNotOptimize(search(s));
}
BENCHMARK(BM_FindList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    scene();
    const int result = bench::RunWithRatios(argc, argv, {{"BM_SearchResults", "BM_FindList"}});
    std::filesystem::remove(bookPath());
    return result;
}
