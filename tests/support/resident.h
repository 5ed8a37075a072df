// Test support: the resident memory of the test process, for tests that bound what an input
// may make the process take.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tltest {

// The resident memory of the process, in bytes (0 when it cannot be read).
inline int64_t Resident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::atoll(line.c_str() + 6) * 1024;
    }
    return 0;
}

}  // namespace tltest
