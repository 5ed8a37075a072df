#!/usr/bin/env bash
# Sets up the machine, builds and runs the tests; prints the build and test times.
#
#   scripts/test.sh          both passes below (what CI runs)
#   scripts/test.sh --check  the checked build (AddressSanitizer and UndefinedBehaviorSanitizer,
#                            warnings as errors) in build/check, with the benchmarks compiled
#                            beside it so that they cannot rot (not run), then every test
#   scripts/test.sh --tsan   a ThreadSanitizer build in build/tsan, then every test binary
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mode=all
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  --tsan) mode=tsan ;;
  *) echo "usage: scripts/test.sh [--check | --tsan]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Precompiled headers are cached only when ccache may trust them.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# TOLVANE_JOBS caps parallel compiles and tests on a shared machine.
jobs=${TOLVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

seconds() { date +%s; }
report() { printf '%s: %d min %02d s\n' "$1" $(($2 / 60)) $(($2 % 60)); }

# ThreadSanitizer: each test binary runs whole, in one process, so that every test that starts
# threads is covered without a list of them and without a process per test.
tsan() {
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  local start built tested
  start=$(seconds)
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTOLVANE_TSAN=ON -DTOLVANE_WERROR=ON -DTOLVANE_TESTS=ON
  cmake --build build/tsan -j "$jobs"
  built=$(seconds)
  (cd build/tsan/tests && find . -maxdepth 1 -name 'test_*' -type f -executable |
    xargs -P "$jobs" -I{} sh -c '{} --gtest_brief=1 > {}.log 2>&1 || { cat {}.log; exit 1; }')
  tested=$(seconds)
  report "ThreadSanitizer build" $((built - start))
  report "ThreadSanitizer tests" $((tested - built))
}

check() {
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  local start built tested
  start=$(seconds)
  cmake -S . -B build/check -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTOLVANE_SANITIZE=ON -DTOLVANE_WERROR=ON -DTOLVANE_TESTS=ON -DTOLVANE_BENCH=ON
  cmake --build build/check -j "$jobs"
  built=$(seconds)
  (cd build/check && ctest --output-on-failure -j "$jobs")
  tested=$(seconds)
  report "Build (tests and benchmarks)" $((built - start))
  report "Tests" $((tested - built))
}

if [ "$mode" != tsan ]; then check; fi
if [ "$mode" != check ]; then tsan; fi
