// A template over a file of 10,000 lines (FILE, REGX) beside the form with the same 10,000
// labels written out, opened (the reference). Three figures:
// - TemplateOpen: the templated form opened, which builds the box's labels from the lines, lays
//   them out and opens them, and closed;
// - TemplateRebuild: on the open form, a new "expr": the labels closed and removed, built again,
//   opened, validated and the form laid out from its root;
// - TemplateCycle: both, as one user of the form meets them.
// Every form is closed and let go within its figure. The reference does one pass over 10,000
// widgets; the cycle does two.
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

constexpr int32_t kLines = 10000;

std::string benchName(const std::string& name) { return "tolvane-template-bench-" + name; }

std::string benchFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / benchName(name)).string();
}

std::string formStart() {
    return std::string("<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"") +
           CFormWindow::XULNamespaceURI() + "\">";
}

// The data lines, the form with a template over them, and the form with the labels the
// template makes written out: " itemN N" for the line "itemN-N".
struct aFiles {
    aFiles() {
        std::ofstream data(lines);
        std::string labels;
        for (int32_t i = 0; i < kLines; ++i) {
            const std::string n = std::to_string(i);
            data << "item" << n << "-" << n << "\n";
            labels += "<xul:label value=\" item" + n + " " + n + "\"/>\n";
        }
        std::ofstream(templated)
            << formStart() << "<xul:vbox id=\"box\" datasource=\"file:" << benchName("lines.txt")
            << "\" querytype=\"regx\"><xul:template id=\"pattern\"><xul:label uri=\"x\" "
               "value=\"?(\\w+)-(\\d+)\"/></xul:template></xul:vbox></xul:window>\n";
        std::ofstream(written) << formStart() << "<xul:vbox>" << labels
                               << "</xul:vbox></xul:window>\n";
    }
    ~aFiles() {
        for (const std::string& path : {lines, templated, written}) std::filesystem::remove(path);
    }
    std::string lines = benchFile("lines.txt");
    std::string templated = benchFile("templated.xul");
    std::string written = benchFile("written.xul");
};

// The system, with the temporary folder as the book path, and an application with a font.
class aTemplateBench {
public:
    aTemplateBench() {
        CEvent::Initialize();
        CSystem::CreateInstance();
        CSystem::GetInstance()->BookPath(std::filesystem::temp_directory_path().c_str());
        app_ = new bench::anApplication;
        font_ = new CFont;
        ok_ = app_->InitInstance() && font_->Open(nullptr, "DejaVu Sans", 0, 0, 13, false);
        if (ok_) app_->SetDefaultFont(font_);
    }
    ~aTemplateBench() {
        if (ok_) app_->TermInstance();
        app_ = nullptr;
        CSystem::DeleteInstance();
    }
    bool Ok() const { return ok_; }
    TPtr<CFormWindow> NewWindow(const std::string& path) {
        return new CFormWindow(app_, new CRect(0, 0, 800, 600), WDW_POPUP, "bench", path.c_str());
    }
    // Closes the window and lets it go with its widgets, within the figure: each form is paid
    // for whole, and the heap does not grow from one iteration to the next.
    void Drop(TPtr<CFormWindow>& window) {
        window->Close();
        bench::Pump();
        app_->RemoveChild(TPtr<CReceiver>(window.Ptr()));
        window = nullptr;
    }

private:
    TPtr<CApplication> app_;
    TPtr<CFont> font_;
    bool ok_ = false;
};

// Whether the form's box holds its template and one label per line.
bool built(CFormWindow* window) {
    TPtr<CElement> box = window->Document()->GetElementById("box");
    return box && box->ChildNodes()->Length() == kLines + 1;
}

void rebuild(CFormWindow* window) {
    window->Document()->GetElementById("pattern")->SetAttribute("expr", "");
}

void TemplateOpen(benchmark::State& state) {
    aFiles files;
    aTemplateBench bench;
    if (!bench.Ok()) return state.SkipWithError("no application or font");
    for (auto _ : state) {
        TPtr<CFormWindow> window = bench.NewWindow(files.templated);
        if (!window->Open() || !built(window)) return state.SkipWithError("no labels");
        bench.Drop(window);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void TemplateRebuild(benchmark::State& state) {
    aFiles files;
    aTemplateBench bench;
    if (!bench.Ok()) return state.SkipWithError("no application or font");
    TPtr<CFormWindow> window = bench.NewWindow(files.templated);
    if (!window->Open()) return state.SkipWithError("the form did not open");
    for (auto _ : state) rebuild(window);
    if (!built(window)) state.SkipWithError("no labels");
    bench.Drop(window);
    state.SetItemsProcessed(state.iterations() * kLines);
}

void TemplateCycle(benchmark::State& state) {
    aFiles files;
    aTemplateBench bench;
    if (!bench.Ok()) return state.SkipWithError("no application or font");
    for (auto _ : state) {
        TPtr<CFormWindow> window = bench.NewWindow(files.templated);
        if (!window->Open()) return state.SkipWithError("the form did not open");
        rebuild(window);
        if (!built(window)) return state.SkipWithError("no labels");
        bench.Drop(window);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void WrittenForm(benchmark::State& state) {
    aFiles files;
    aTemplateBench bench;
    if (!bench.Ok()) return state.SkipWithError("no application or font");
    for (auto _ : state) {
        TPtr<CFormWindow> window = bench.NewWindow(files.written);
        if (!window->Open()) return state.SkipWithError("the form did not open");
        bench.Drop(window);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(TemplateOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(TemplateRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(TemplateCycle)->Unit(benchmark::kMillisecond);
BENCHMARK(WrittenForm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The windows are never shown: the benchmark measures the forms, not a display.
    setenv("TOLVANE_HEADLESS", "1", 1);
    const int result = bench::RunWithRatios(argc, argv,
                                            {{"TemplateOpen", "WrittenForm"},
                                             {"TemplateRebuild", "WrittenForm"},
                                             {"TemplateCycle", "WrittenForm"}});
    gui::ShutdownDrawing();
    return result;
}
