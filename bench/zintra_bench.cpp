// The script interpreter on a loop of 10 million iterations and on fib(27), each beside Lua 5.4
// and Python 3 running the same algorithm in the same run. The peers are timed by their own CPU
// clocks, inside the script, so that starting them is not counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "language/runtime/zintrel.h"
#include "tests/support/scratch.h"
#include "window/system/events/system.h"

namespace {

// The module as a script writes it; the loader compiles it on first load.
const char* const kBenchSource =
    "module Bench\n"
    "glb result#\n"
    "proc fib#(n#)\n"
    "  if n < 2 then return n endif\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "endproc\n"
    "proc count?\n"
    "  var i# := 0\n"
    "  while i < 10000000 do\n"
    "    i := i + 1\n"
    "  endwhile\n"
    "  return true\n"
    "endproc\n"
    "proc fibonacci?\n"
    "  result := fib(27)\n"
    "  return true\n"
    "endproc\n"
    "endmodule\n";

struct aSetting {
    aSetting() {
        CSystem::CreateInstance();
        CSystem::GetInstance()->BookPath(folder.Path().c_str());
        tltest::WriteText(folder / "Bench.kiv", kBenchSource);
        runtime = std::make_unique<CZintrel>();
        runtime->symbolsLoaded = true;  // the module uses no library symbol
        if (!runtime->LoadEx("Bench", false, false, nullptr)) std::fputs("no module\n", stderr);
    }
    tltest::ScratchDir folder;
    std::unique_ptr<CZintrel> runtime;
};

aSetting& setting() {
    static aSetting s;
    return s;
}

void Zintra(benchmark::State& state, const char* proc) {
    CZintrel& runtime = *setting().runtime;
    for (auto _ : state) {
        if (!runtime.Run("Bench", proc, "", false, false, nullptr)) state.SkipWithError("run");
    }
}

// The seconds of CPU time the peer reports for the algorithm.
double peerSeconds(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    pclose(pipe);
    return seconds;
}

void Peer(benchmark::State& state, const char* command) {
    for (auto _ : state) {
        const double seconds = peerSeconds(command);
        if (seconds < 0) {
            state.SkipWithError("peer not found");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

const char* const kLuaLoop =
    "lua5.4 -e 'local t=os.clock() local i=0 while i<10000000 do i=i+1 end "
    "io.write(os.clock()-t)'";
const char* const kLuaFib =
    "lua5.4 -e 'local function fib(n) if n<2 then return n end return fib(n-1)+fib(n-2) end "
    "local t=os.clock() local r=fib(27) io.write(os.clock()-t)'";
const char* const kPythonLoop =
    "python3 -c 'import time\nt=time.process_time()\ni=0\nwhile i<10000000: i=i+1\n"
    "print(time.process_time()-t)'";
const char* const kPythonFib =
    "python3 -c 'import time\ndef fib(n): return n if n<2 else fib(n-1)+fib(n-2)\n"
    "t=time.process_time()\nfib(27)\nprint(time.process_time()-t)'";

// Ours is measured in CPU time, the peers in the CPU time they report.
class aPeerReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const bool manual = run.run_name.str().find("manual_time") != std::string::npos;
            const double t = manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            seconds_[run.run_name.function_name] = t / 1e3;  // milliseconds
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %12s %12s %12s %10s %10s\n", "algorithm", "zintra (ms)", "lua (ms)",
                    "python (ms)", "vs lua", "vs python");
        for (const char* what : {"Loop", "Fib"}) {
            const double ours = seconds_["Zintra" + std::string(what)];
            const double lua = seconds_["Lua" + std::string(what)];
            const double python = seconds_["Python" + std::string(what)];
            std::printf("%-10s %12.1f %12.1f %12.1f %10.2f %10.2f\n", what, ours * 1e3, lua * 1e3,
                        python * 1e3, lua > 0 ? ours / lua : 0.0, python > 0 ? ours / python : 0.0);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("ZintraLoop", Zintra, "count")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("LuaLoop", Peer, kLuaLoop)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("PythonLoop", Peer, kPythonLoop)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("ZintraFib", Zintra, "fibonacci")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("LuaFib", Peer, kLuaFib)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("PythonFib", Peer, kPythonFib)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    aPeerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
