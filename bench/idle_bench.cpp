// An open window with nothing happening: the main loop runs for a second of wall-clock time
// while no input comes and no timer but the one that ends the second is due. The figure is the
// process's CPU time over that second (getrusage), as a share of one core, beside the target:
// an idle window costs less than 0.5% of a core. Headless, and under the X11 driver on an Xvfb
// server of the benchmark's own (skipped when there is none).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/windowbench.h"
#include "platform/gui/dc.h"
#include "platform/gui/driver.h"
#include "tests/support/xvfb.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/system/windows/window.h"

namespace {

constexpr uint32_t idleMs = 1000;
constexpr double targetPercent = 0.5;
constexpr uint32_t stopCode = 0x7001;

// Ends the loop when the timer of the second falls due.
class Stopper : public CReceiver {
public:
    bool OnEvent(CEvent* event) override {
        if (event->What() != stopCode) return CReceiver::OnEvent(event);
        CEvent::Quit();
        return true;
    }
};

double cpuSeconds() {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(used.ru_utime) + seconds(used.ru_stime);
}

// One idle second per iteration, the window open and painted before the first.
void idleWindow(benchmark::State& state) {
    CSystem::CreateInstance();
    CEvent::Initialize();
    {
        TPtr<CApplication> app(new bench::anApplication);
        app->InitInstance();
        TPtr<CWindow> window(new CWindow(app, new CRect(100, 100, 400, 300), 0, "idle"));
        window->Open();
        bench::Pump();
        TPtr<Stopper> stopper(new Stopper);
        TPtr<CEvent> loop(new CEvent);
        double cpu = 0;
        double wall = 0;
        for (auto _ : state) {
            TPtr<CTimer> stop(new CTimer(stopper, stopCode, idleMs, 0));
            app->Timers()->InsertTimer(stop);
            const double cpuBefore = cpuSeconds();
            const auto wallBefore = std::chrono::steady_clock::now();
            while (loop->GetEvent()) loop->OnEvent();
            cpu += cpuSeconds() - cpuBefore;
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore)
                        .count();
            app->Timers()->RemoveTimer(stop, true);
        }
        state.counters["cpu_%"] = wall > 0 ? 100 * cpu / wall : 0;
        state.counters["target_%"] = targetPercent;
        window->Close();
        window = nullptr;
        app->TermInstance();
    }
    CSystem::DeleteInstance();
}

void Headless(benchmark::State& state) {
    gui::UseDriver(std::make_unique<gui::HeadlessDriver>(1024, 768));
    idleWindow(state);
}

void X11(benchmark::State& state) {
    std::string error;
    std::unique_ptr<gui::Driver> driver =
        std::getenv("DISPLAY") ? gui::OpenX11Driver(error) : nullptr;
    if (!driver) return state.SkipWithError("no X display");
    gui::UseDriver(std::move(driver));
    idleWindow(state);
}

BENCHMARK(Headless)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(X11)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    tltest::Xvfb server("1024x768x24");
    if (server.Display().empty()) {
        std::printf("idle_bench: Xvfb is not installed or did not start; headless only\n");
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", server.Display().c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gui::UseDriver(nullptr);
    gui::ShutdownDrawing();
    return 0;
}
