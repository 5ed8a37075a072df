#!/usr/bin/env bash
# Sets up the machine, builds the checked configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# TOLVANE_JOBS caps parallel compiles and tests on a shared machine.
jobs=${TOLVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVANE_SANITIZE=ON -DTOLVANE_WERROR=ON -DTOLVANE_TESTS=ON
cmake --build build/check -j "$jobs"
cd build/check
ctest --output-on-failure -j "$jobs"
