// A tree window over 100,000 open nodes (100 open nodes of 999 leaves under a shown root):
// opened to its first paint, paged with PageDown, Down and End (each key with the paint it
// causes), and the top node closed and opened again.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/windowbench.h"
#include "platform/gui/driver.h"
#include "platform/gui/message.h"
#include "window/editing/treewind.h"
#include "window/system/windows/app.h"
#include "window/wendra.h"

namespace {

// Each of the 100 top nodes counts with its 999 leaves, so 100 x 1,000 gives the 100,000 nodes
// under the root. Names repeat between branches: every top node has its own "leaf 0".
TPtr<CTree> bigTree() {
    TPtr<CTree> root = new CTree("root", CTree::kVisible);
    for (int32_t i = 0; i < 100; ++i) {
        TPtr<CTree> top = new CTree(("node " + std::to_string(i)).c_str(), 0);
        for (int32_t j = 0; j < 999; ++j) {
            top->AddChild(new CTree(("leaf " + std::to_string(j)).c_str(), 0), atTail);
        }
        top->SetOpen(true);
        root->AddChild(top, atTail);
    }
    root->SetOpen(true);
    return root;
}

// The application, its font and the tree, made once for every benchmark.
struct Scene {
    // When the application or the font fails, the constructor returns early with ok false and root
    // still null, so a benchmark must test ok before it calls open().
    Scene() {
        CEvent::Initialize();
        CSystem::CreateInstance();
        app = new bench::anApplication;
        font = new CFont;
        ok = app->InitInstance() && font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false);
        if (!ok) return;
        app->SetDefaultFont(font);
        app->SetCmdShow(gui::SW_SHOW);
        root = bigTree();
    }
    // Pumps before it returns, so the first paint falls inside the call. The caller closes the
    // window, but the nodes belong to the shared root, and what is opened or closed in them
    // carries over to the next window.
    TPtr<CTreeWindow> open() {
        TPtr<CTreeWindow> tree =
            new CTreeWindow(app, new CRect(0, 0, 400, 600), WDW_POPUP, root, "tree");
        tree->Open();
        bench::Pump();
        return tree;
    }
    bool ok = false;
    TPtr<CApplication> app;
    TPtr<CFont> font;
    TPtr<CTree> root;
};

// Built on the first call, which is the ok test ahead of a timing loop, so making the tree is not
// timed.
Scene& scene() {
    static Scene s;
    return s;
}

// Hands the key straight to the handler instead of posting it; the pump then runs the paint that
// the key caused.
void key(CTreeWindow* tree, uint32_t code) {
    CEvent event(tree, tree, WDE_CMDKEY, nullptr, 0);
    event.SetKey(code);
    tree->onCmdKey(&event);
    bench::Pump();
}

void TreeOpenToFirstPaint(benchmark::State& state) {
    if (!scene().ok) return state.SkipWithError("no application or font");
    for (auto _ : state) {
        TPtr<CTreeWindow> tree = scene().open();
        state.PauseTiming();
        tree->Close();
        state.ResumeTiming();
    }
}
BENCHMARK(TreeOpenToFirstPaint)->Unit(benchmark::kMillisecond);

void TreeKey(benchmark::State& state, uint32_t code) {
    if (!scene().ok) return state.SkipWithError("no application or font");
    TPtr<CTreeWindow> tree = scene().open();
    for (auto _ : state) {
        key(tree, code);
        // One window serves the whole run and the selection moves on with each key. At the last
        // visible node it goes back to the start, untimed; otherwise later keys would be timed
        // with nowhere to move.
        if (tree->GetSelection() == tree->GetLastVisible(tree->GetSelection())) {
            state.PauseTiming();
            key(tree, WDE_HOME);
            state.ResumeTiming();
        }
    }
    tree->Close();
}
BENCHMARK_CAPTURE(TreeKey, PageDown, WDE_PAGEDOWN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TreeKey, Down, WDE_DOWN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TreeKey, End, WDE_END)->Unit(benchmark::kMillisecond);

void TreeToggleTop(benchmark::State& state) {
    if (!scene().ok) return state.SkipWithError("no application or font");
    TPtr<CTreeWindow> tree = scene().open();
    TPtr<CTree> top = scene().root->GetChild(1);
    for (auto _ : state) {
        // The same call closes an open node and opens a closed one, so the time per iteration
        // averages the two.
        tree->OpenNode(top, 0);
        bench::Pump();
    }
    // An odd number of iterations leaves the node closed (three: closed, open, closed). It is
    // opened again because later runs share this tree.
    if (!top->IsOpen()) tree->OpenNode(top, 0);
    tree->Close();
}
BENCHMARK(TreeToggleTop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
