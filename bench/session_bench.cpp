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
#include "base/book/localbook.h"
#include "base/core/factory.h"
#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "window/wendra.h"

namespace {

constexpr int32_t kChildren = 5000;

std::string folder() {
    const char* named = std::getenv("TOLVANE_BENCH_DIR");
    return named && *named ? named : "/dev/shm";
}

std::string bookPath() { return folder() + "/tolvane-bench-session.tov"; }

// The topics' module loads; their (empty) Run fields never reach it.
class QuietRuntime : public CZintra {
public:
    bool LoadEx(const char*, bool, bool, void*) override { return true; }
};

TPtr<CStrList> manifestTemplate() {
    TPtr<CStrList> lines = new CStrList;
    for (const char* line :
         {"[Manifest]", "Name=", "Title=", "Source=", "SortOn=", "Events=", "Run=", "ReadKeys="})
        lines->StrInsert(line, atTail);
    return lines;
}

TPtr<CLocalBook> makeBook() {
    std::filesystem::remove(bookPath());
    TPtr<CLocalBook> made = new CLocalBook(bookPath().c_str());
    if (!made->Create(2, 8, 16, 48, 6 * kChildren) || !made->Open()) std::abort();
    made->SetManifestTemplate(manifestTemplate());
    TPtr<CTopic> maker = new CTopic;
    maker->SetBook(made);
    if (!maker->MakeNamedTopic(TPtr<CBook>(), "Root", "Root", "", "")) std::abort();
    TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "Root");
    for (int32_t i = 0; i < kChildren; ++i) {
        // Titles out of order, so that the sorted insertion has work to do.
        const std::string name = "Child" + std::to_string(i);
        const std::string title = "Title " + std::to_string((i * 7919) % kChildren);
        if (!root->MakeTopic(TPtr<CBook>(), title.c_str(), name.c_str(), "", "")) std::abort();
    }
    return made;
}

// The application, the book and a session opened on it, made once for both benchmarks.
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

void BM_ExpandCollapse(benchmark::State& state) {
    Scene& s = scene();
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
    Scene& s = scene();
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
    std::filesystem::remove(bookPath());
    return result;
}
