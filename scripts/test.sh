#!/usr/bin/env bash
# Sets up the machine, builds and runs the tests; prints the build and test times.
#
#   scripts/test.sh          the three passes below (what CI runs)
#   scripts/test.sh --syntax every source file of the libraries, the program, the platform layer
#                            and the fuzz targets compiled alone by clang, syntax only, with the
#                            fuzz build's flags (build/syntax)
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
  --syntax) mode=syntax ;;
  --check) mode=check ;;
  --tsan) mode=tsan ;;
  *) echo "usage: scripts/test.sh [--syntax | --check | --tsan]" >&2; exit 2 ;;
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

# The batches hide a file that does not include what it uses, and the GCC builds hide what only
# clang refuses (the fuzz build's compiler): each file is compiled alone here, without batches or
# precompiled headers, by clang with the flags of the fuzz build (scripts/fuzz.sh), syntax only.
# Only the files that fail show their messages.
syntax() {
  local start checked
  start=$(seconds)
  CC=clang CXX=clang++ cmake -S . -B build/syntax -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF -DTOLVANE_UNITY=OFF \
    -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
  python3 - build/syntax/compile_commands.json <<'COMMANDS' |
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    words = shlex.split(entry["command"])
    for option in ("-o", "-c"):
        at = words.index(option)
        del words[at:at + (2 if option == "-o" else 1)]
    words.insert(1, "-fsyntax-only")
    sys.stdout.write("cd %s && %s\0" % (shlex.quote(entry["directory"]), shlex.join(words)))
COMMANDS
    xargs -0 -n 1 -P "$jobs" sh -c \
      'out=$(eval "$1" 2>&1) || { printf "%s\n%s\n" "$1" "$out" >&2; exit 1; }' syntax
  checked=$(seconds)
  report "Syntax of each file alone (clang)" $((checked - start))
}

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

case "$mode" in
  all) syntax; check; tsan ;;
  syntax) syntax ;;
  check) check ;;
  tsan) tsan ;;
esac
