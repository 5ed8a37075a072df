// The main of a benchmark program whose figures each have a reference: after the usual
// report it prints every figure beside its reference, measured in the same run, and the ratio
// of the two (CPU time, so that other work on a shared machine weighs less; wall time where
// another process, such as a display server, does part of the work).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A figure and the reference it is compared with, by benchmark name (with its arguments).
struct Pair {
    std::string ours;
    std::string reference;
};

enum class Clock { Cpu, Wall };

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Pair> pairs, Clock clock = Clock::Cpu)
        : pairs_(std::move(pairs)), clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the figure.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double time =
                clock_ == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            const double seconds = time / unitsPerSecond(run);
            if (run.run_type == Run::RT_Iteration && !medians_.count(run.run_name.str())) {
                seconds_[run.run_name.str()] = seconds;
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.insert(run.run_name.str());
                seconds_[run.run_name.str()] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-32s %12s %-28s %12s %8s\n", "figure", "ours (ms)", "reference", "ref (ms)",
                    "ratio");
        for (const Pair& pair : pairs_) {
            const auto ours = seconds_.find(pair.ours);
            const auto reference = seconds_.find(pair.reference);
            if (ours == seconds_.end() || reference == seconds_.end()) continue;
            std::printf("%-32s %12.2f %-28s %12.2f %8.2f\n", pair.ours.c_str(), ours->second * 1e3,
                        pair.reference.c_str(), reference->second * 1e3,
                        ours->second / reference->second);
        }
    }

private:
    static double unitsPerSecond(const Run& run) {
        switch (run.time_unit) {
            case benchmark::kNanosecond: return 1e9;
            case benchmark::kMicrosecond: return 1e6;
            case benchmark::kMillisecond: return 1e3;
            default: return 1.0;
        }
    }

    std::vector<Pair> pairs_;
    Clock clock_;
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

inline int RunWithRatios(int argc, char** argv, std::vector<Pair> pairs, Clock clock = Clock::Cpu) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(pairs), clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
