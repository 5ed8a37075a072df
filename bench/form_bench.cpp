// A XUL form of 1,000 and of 10,000 widgets (a column of rows, ten boxes of fixed size with
// margins and flex to a row) opened into a form window, and laid out again after the window
// changed size. Beside it, the same markup loaded as a plain DOM document: what reading the
// form costs before any widget is made.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio.h"
#include "bench/windowbench.h"
#include "platform/gui/dc.h"
#include "window/wendra.h"

namespace {

constexpr int32_t rowWidgets = 10;

// The form's file for the number of widgets, written once into the temporary folder.
std::string formFile(int64_t widgets) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tolvane-form-bench-" + std::to_string(widgets) + ".xul"))
                                 .string();
    std::string markup = std::string("<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"") +
                         CFormWindow::XULNamespaceURI() + "\"><xul:vbox margins=\"2\">";
    for (int64_t row = 0; row < widgets / rowWidgets; ++row) {
        markup += "<xul:hbox margins=\"1,2\">";
        for (int32_t i = 1; i < rowWidgets; ++i) {
            markup += "<xul:box id=\"w" + std::to_string(row * rowWidgets + i) + "\" width=\"" +
                      std::to_string(10 + i) + "\" height=\"12\" flex=\"" + std::to_string(i % 3) +
                      "\"/>";
        }
        markup += "</xul:hbox>\n";
    }
    markup += "</xul:vbox></xul:window>\n";
    std::ofstream(path) << markup;
    return path;
}

// The system, an application and a form window of the form.
class aFormBench {
public:
    explicit aFormBench(int64_t widgets) : path_(formFile(widgets)) {
        CEvent::Initialize();
        CSystem::CreateInstance();
        app_ = new bench::anApplication;
        font_ = new CFont;
        ok_ = app_->InitInstance() && font_->Open(nullptr, "DejaVu Sans", 0, 0, 13, false);
        if (ok_) app_->SetDefaultFont(font_);
    }
    ~aFormBench() {
        if (ok_) app_->TermInstance();
        app_ = nullptr;
        CSystem::DeleteInstance();
        std::filesystem::remove(path_);
    }
    bool Ok() const { return ok_; }
    TPtr<CFormWindow> NewWindow() {
        return new CFormWindow(app_, new CRect(0, 0, 800, 600), WDW_POPUP, "bench", path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    TPtr<CApplication> app_;
    TPtr<CFont> font_;
    bool ok_ = false;
};

void FormOpen(benchmark::State& state) {
    aFormBench bench(state.range(0));
    if (!bench.Ok()) return state.SkipWithError("no application or font");
    for (auto _ : state) {
        TPtr<CFormWindow> window = bench.NewWindow();
        if (!window->Open()) return state.SkipWithError("the form did not open");
        window->Close();
        bench::Pump();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FormLayout(benchmark::State& state) {
    aFormBench bench(state.range(0));
    if (!bench.Ok()) return state.SkipWithError("no application or font");
    TPtr<CFormWindow> window = bench.NewWindow();
    if (!window->Open()) return state.SkipWithError("the form did not open");
    CWidget* root = window->RootWidget();
    int32_t wide = 700;
    for (auto _ : state) {
        // What a resize does: both passes over the whole tree.
        wide = wide == 700 ? 900 : 700;
        root->SetMinSize();
        root->SetSize(wide, 500);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    window->Close();
}

void DomLoad(benchmark::State& state) {
    const std::string path = formFile(state.range(0));
    for (auto _ : state) {
        TPtr<CDocument> document = new CDocument;
        document->PreserveWhiteSpace(false);
        if (!document->Load(path.c_str())) return state.SkipWithError("the markup did not load");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    std::filesystem::remove(path);
}

BENCHMARK(FormOpen)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FormLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(DomLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The windows are never shown: the benchmark measures the form, not a display.
    setenv("TOLVANE_HEADLESS", "1", 1);
    const int result = bench::RunWithRatios(argc, argv,
                                            {{"FormOpen/1000", "DomLoad/1000"},
                                             {"FormOpen/10000", "DomLoad/10000"},
                                             {"FormLayout/1000", "DomLoad/1000"},
                                             {"FormLayout/10000", "FormLayout/1000"}});
    gui::ShutdownDrawing();
    return result;
}
