// Where the book benchmarks keep their files: the folder named by TOLVANE_BENCH_DIR, /dev/shm by
// default. In memory their figures are CPU times; on a disk (any folder outside /dev/shm) the
// time goes to waiting for the disk, which is no CPU time, so there they are wall times.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ratio.h"

namespace bench {

inline std::string BenchFolder() {
    const char* named = std::getenv("TOLVANE_BENCH_DIR");
    return named && *named ? named : "/dev/shm";
}

// Removes a book file and the journal the store keeps beside it for as long as the book lives.
inline void RemoveBook(const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-journal");
}

inline bool OnDisk() { return BenchFolder().rfind("/dev/shm", 0) != 0; }

// The clock of the figures, and the suffix the benchmarks' names take with it.
inline Clock FolderClock() { return OnDisk() ? Clock::Wall : Clock::Cpu; }
inline std::string FolderTiming() { return OnDisk() ? "/real_time" : ""; }

// For a benchmark's registration (Apply): wall times on a disk.
inline void FolderTimed(benchmark::internal::Benchmark* b) {
    if (OnDisk()) b->UseRealTime();
}

}  // namespace bench
