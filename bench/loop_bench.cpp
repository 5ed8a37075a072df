// One pass of the main loop while nothing is due: GetEvent polls 100 enabled timers whose time
// has not come, takes the one queued idle event and OnEvent hands it to the application's Idle.
// The idle event is posted in each pass, so a pass also pays for one posted event. Without a
// display: the headless window system.
#include <benchmark/benchmark.h>

#include <vector>

#include "window/system/events/event.h"
#include "window/system/events/receiver.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr int32_t timerCount = 100;
// Never due while the benchmark runs.
constexpr uint32_t timerInterval = 3600 * 1000;

void idleLoopPass(benchmark::State& state) {
    CSystem::CreateInstance();
    CEvent::Initialize();
    {
        TPtr<CApplication> app(new CApplication);
        app->InitInstance();
        TPtr<CReceiver> owner(new CReceiver);
        std::vector<TPtr<CTimer>> timers;
        for (int32_t i = 0; i < timerCount; ++i) {
            timers.emplace_back(new CTimer(owner, 0x7000, timerInterval, 0));
            app->Timers()->InsertTimer(timers.back());
        }
        TPtr<CEvent> loop(new CEvent);
        for (auto _ : state) {
            CEvent::Post(app, nullptr, WDE_IDLE, nullptr, 0);
            benchmark::DoNotOptimize(loop->GetEvent());
            benchmark::DoNotOptimize(loop->OnEvent());
        }
        for (TPtr<CTimer>& timer : timers) app->Timers()->RemoveTimer(timer, true);
        app->TermInstance();
    }
    CSystem::DeleteInstance();
}
BENCHMARK(idleLoopPass);

}  // namespace

BENCHMARK_MAIN();
