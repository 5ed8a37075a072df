// Test support: a small deterministic generator, for loops of mutated inputs that must be the
// same on every run.
#pragma once
#include <cstdint>

namespace tltest {

class lcg {
public:
    explicit lcg(uint32_t seed) : state_(seed) {}
    uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    uint32_t below(uint32_t n) { return (next() >> 8) % n; }

private:
    uint32_t state_;
};

}  // namespace tltest
