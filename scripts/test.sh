#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs the whole suite twice:
# once in a normal build and once under AddressSanitizer + UndefinedBehaviorSanitizer, with warnings as
# errors. Then it makes the plain Release build a user would make, where warnings stay warnings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCM_BUILD_TESTS=ON -DCM_BUILD_BENCHMARKS=ON -DCM_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCM_SANITIZE=ON

# g++ 12 at -O3 reports false positives that must not stop a user's build of any target.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$jobs"
