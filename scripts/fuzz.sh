#!/usr/bin/env bash
# Fuzzes one target with clang's fuzzing engine for a given time.
#
#   scripts/fuzz.sh TARGET [SECONDS] [JOBS]   e.g. scripts/fuzz.sh xml 600
#
# The targets are fuzz/<name>.cpp. New inputs go to build/fuzz/corpus/TARGET (the seed corpus
# fuzz/corpus/TARGET is read, never written); an input that breaks the target is written to
# build/fuzz/findings/TARGET: copy it into fuzz/corpus/TARGET with the mend, so that every run of
# the tests replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ $# -lt 1 ] || [ ! -f "fuzz/$1.cpp" ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS] [JOBS]; targets:" >&2
  ls fuzz/*.cpp | sed -e 's|fuzz/||' -e 's|\.cpp$||' | grep -v '^replay$' | tr '\n' ' ' >&2
  echo >&2
  exit 2
fi
target=$1
seconds=${2:-600}
jobs=${3:-1}

bash scripts/setup.sh
if ! command -v clang++ >/dev/null; then
  echo "scripts/fuzz.sh: clang++ is missing (Debian package clang)" >&2
  exit 1
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "scripts/fuzz.sh: clang's fuzzing engine is missing (Debian package libclang-rt-14-dev)" >&2
  exit 1
fi

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Runs started at once share build/fuzz: one builds while the others wait for it.
mkdir -p build
(
  flock 9
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF >/dev/null
  cmake --build build/fuzz -j "$(nproc)" --target "fuzz_$target"
) 9>build/fuzz.lock

work=$root/build/fuzz/corpus/$target
findings=$root/build/fuzz/findings/$target
mkdir -p "$work" "$findings"
export TOLVANE_HEADLESS=1
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}
parallel=()
[ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
# The engine writes its logs of parallel jobs into the current folder: the findings' folder.
cd "$findings"
exec "$root/build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" "${parallel[@]}" \
  -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$root/fuzz/corpus/$target"
