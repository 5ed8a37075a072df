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

// The usual report, keeping one figure per benchmark (by name with its arguments), and its
// counters: with repetitions their medians, else the one run's. A figure is its CPU or wall
// time as the clock says, or, for a benchmark that times itself (UseManualTime), the time it
// gave.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    explicit FigureReporter(Clock clock = Clock::Cpu) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median) medians_.insert(name);
            if (!median && (run.run_type != Run::RT_Iteration || medians_.count(name))) continue;
            seconds_[name] = seconds(run);
            for (const auto& [counter, value] : run.counters) counters_[name][counter] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The figure in seconds; false when the benchmark did not run or failed.
    bool Seconds(const std::string& name, double& seconds) const {
        const auto found = seconds_.find(name);
        if (found == seconds_.end()) return false;
        seconds = found->second;
        return true;
    }

    // A counter of the benchmark; false when it did not run, failed or has no such counter.
    bool Counter(const std::string& name, const std::string& counter, double& value) const {
        const auto named = counters_.find(name);
        if (named == counters_.end()) return false;
        const auto found = named->second.find(counter);
        if (found == named->second.end()) return false;
        value = found->second;
        return true;
    }

private:
    double seconds(const Run& run) const {
        const bool wall = clock_ == Clock::Wall || run.run_name.time_type == "manual_time";
        const double time = wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        return time / unitsPerSecond(run);
    }
    static double unitsPerSecond(const Run& run) {
        switch (run.time_unit) {
            case benchmark::kNanosecond: return 1e9;
            case benchmark::kMicrosecond: return 1e6;
            case benchmark::kMillisecond: return 1e3;
            default: return 1.0;
        }
    }

    Clock clock_;
    std::map<std::string, double> seconds_;
    std::map<std::string, std::map<std::string, double>> counters_;
    std::set<std::string> medians_;
};

class RatioReporter : public FigureReporter {
public:
    explicit RatioReporter(std::vector<Pair> pairs, Clock clock = Clock::Cpu)
        : FigureReporter(clock), pairs_(std::move(pairs)) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-32s %12s %-28s %12s %8s\n", "figure", "ours (ms)", "reference", "ref (ms)",
                    "ratio");
        for (const Pair& pair : pairs_) {
            double ours = 0;
            double reference = 0;
            if (!Seconds(pair.ours, ours) || !Seconds(pair.reference, reference)) continue;
            std::printf("%-32s %12.2f %-28s %12.2f %8.2f\n", pair.ours.c_str(), ours * 1e3,
                        pair.reference.c_str(), reference * 1e3, ours / reference);
        }
    }

private:
    std::vector<Pair> pairs_;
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
