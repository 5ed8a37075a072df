// 10,000 clicks (press and release) given to a form window over a widget whose "onclick"
// handler is a procedure of the form's script module, beside the same clicks with the handler
// in C++: a runtime stand-in that counts the handler runs it is asked for. What a script
// handler adds to a click, beside the form's own work. The script binds against the language
// folder the build writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/ratio.h"
#include "bench/scriptbench.h"
#include "bench/windowbench.h"
#include "platform/gui/dc.h"
#include "platform/gui/message.h"
#include "window/system/events/codes.h"
#include "window/xul/formwind.h"

namespace {

constexpr const char* kClickModule =
    "module Bench\nglb clicks#\nproc Reset?\nclicks := 0\nreturn true\nendproc\n"
    "proc Clicked?\nclicks := clicks + 1\nreturn true\nendproc\nendmodule\n";

// The C++ handler: every handler run the form asks for is counted.
class aNativeHandlers : public CZintra {
public:
    using CZintra::Run;
    bool Run(const char*, const char*, bool, bool, void*) override {
        ++clicks;
        return true;
    }
    int64_t clicks = 0;
};

// The script module loaded, an application, and a form window with one box to click, whose
// handler runs in the runtime given.
class aClickBench {
public:
    aClickBench() : script_(kClickModule) {
        CEvent::Initialize();
        app_ = new bench::anApplication;
        font_ = new CFont;
        ok_ = script_.loaded && script_.runtime->Run("Bench", "Reset", "", false, false, nullptr) &&
              app_->InitInstance() && font_->Open(nullptr, "DejaVu Sans", 0, 0, 13, false);
        if (!ok_) return;
        app_->SetDefaultFont(font_);
        const std::string path = script_.folder / "click.xul";
        tltest::WriteText(path, std::string("<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"") +
                                    CFormWindow::XULNamespaceURI() +
                                    "\"><xul:box id=\"b\" width=\"80\" height=\"40\" "
                                    "onclick=\"Clicked()\"/></xul:window>\n");
        form_ = new CFormWindow(app_, new CRect(0, 0, 200, 100), WDW_POPUP, "click", path.c_str());
        ok_ = form_->Open();
        if (!ok_) return;
        form_->ModName("Bench");
        bench::Pump();
        TPtr<CPoint> point = new CPoint(10, 10);
        form_->ClientToScreen(point);
        place_ = point;
    }
    ~aClickBench() {
        CSystem::GetInstance()->Zintra(nullptr);
        if (form_) form_->Close();
        form_ = nullptr;
        if (ok_) app_->TermInstance();
        app_ = nullptr;
    }
    bool Ok() const { return ok_; }

    // The clicks, with the handlers run by the runtime given.
    void Click(CZintra* handlers, int64_t count) {
        CSystem::GetInstance()->Zintra(handlers);
        for (int64_t i = 0; i < count; ++i) {
            send(WDE_LMBDOWN);
            send(WDE_LMBUP);
        }
    }
    // The clicks the script handler counted.
    int64_t ScriptClicks() { return script_.runtime->Global("CLICKS")->Int(); }
    CZintra* Script() { return script_.runtime.get(); }

private:
    void send(uint32_t what) {
        CEvent::Send(form_.Ptr(), form_.Ptr(), 0, what, nullptr, 0, 0, 0, 0, 0,
                     TPtr<CRect>(new CRect(place_->X(), place_->Y(), 0, 0)));
    }

    aScriptBench script_;
    TPtr<CApplication> app_;
    TPtr<CFont> font_;
    TPtr<CFormWindow> form_;
    TPtr<CPoint> place_;
    bool ok_ = false;
};

void FormClickScript(benchmark::State& state) {
    aClickBench bench;
    if (!bench.Ok()) return state.SkipWithError("no form");
    int64_t clicks = 0;
    for (auto _ : state) {
        bench.Click(bench.Script(), state.range(0));
        clicks += state.range(0);
    }
    if (bench.ScriptClicks() != clicks) state.SkipWithError("a click reached no handler");
    state.SetItemsProcessed(clicks);
}

void FormClickNative(benchmark::State& state) {
    aClickBench bench;
    if (!bench.Ok()) return state.SkipWithError("no form");
    TPtr<aNativeHandlers> handlers = new aNativeHandlers;
    int64_t clicks = 0;
    for (auto _ : state) {
        bench.Click(handlers.Ptr(), state.range(0));
        clicks += state.range(0);
    }
    if (handlers->clicks != clicks) state.SkipWithError("a click reached no handler");
    state.SetItemsProcessed(clicks);
}

BENCHMARK(FormClickScript)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FormClickNative)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The window is never shown: the benchmark measures the form and its handlers.
    setenv("TOLVANE_HEADLESS", "1", 1);
    const int result =
        bench::RunWithRatios(argc, argv, {{"FormClickScript/10000", "FormClickNative/10000"}});
    gui::ShutdownDrawing();
    return result;
}
