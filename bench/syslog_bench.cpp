// The system log: a line that the switches filter out, and lines written to the log file,
// buffered (switch Y) and written through (switches Y and Z). The peer writes the same lines
// with stdio to a file of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/core/args.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "tests/support/scratch.h"

namespace {

// A log whose file lies in a fresh directory, removed with it; the switches start clear.
class TempLog {
public:
    explicit TempLog(const char* switches) {
        CArgs::NewArgs(0, nullptr);
        for (const char* s = switches; *s; ++s) CArgs::SetFArg(*s);
        log_ = std::make_unique<SysLog>((dir_ / "bench.log").c_str(), "");
        log_->Create();
    }
    ~TempLog() {
        log_.reset();
        CArgs::NewArgs(0, nullptr);
    }
    const std::string& dir() const { return dir_.Path(); }

private:
    tltest::ScratchDir dir_;
    std::unique_ptr<SysLog> log_;
};

void LogFilteredOut(benchmark::State& state) {
    TempLog log("");
    int32_t i = 0;
    for (auto _ : state) SysLog::Log('D', "filtered line %d of %s", ++i, "bench");
}
BENCHMARK(LogFilteredOut)->Iterations(1000000);

void LogBuffered(benchmark::State& state) {
    TempLog log("Y");
    int32_t i = 0;
    for (auto _ : state) SysLog::Log('X', "written line %d of %s", ++i, "bench");
}
BENCHMARK(LogBuffered)->Iterations(1000000);

void LogWriteThrough(benchmark::State& state) {
    TempLog log("YZ");
    int32_t i = 0;
    for (auto _ : state) SysLog::Log('X', "written line %d of %s", ++i, "bench");
}
BENCHMARK(LogWriteThrough);

// Peer: the same line formatted and written with stdio's own buffering.
void StdioPeer(benchmark::State& state) {
    TempLog log("");
    FILE* file = std::fopen((log.dir() + "/peer.log").c_str(), "w");
    int32_t i = 0;
    for (auto _ : state) {
        char time[30];
        GetGMT(time, sizeof time);
        std::fprintf(file, "X %s written line %d of %s\n\r\n", time, ++i, "bench");
    }
    std::fclose(file);
}
BENCHMARK(StdioPeer)->Iterations(1000000);

}  // namespace

BENCHMARK_MAIN();
