#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests, and runs the whole suite twice:
# once in a normal build and once under AddressSanitizer + UndefinedBehaviorSanitizer, with warnings as
# errors. Then a clang build (warnings as errors there too) gives each fuzz target a short run on its
# seeds and replays its fixed crashes, and last comes the plain Release build a user would make,
# where warnings stay warnings.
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

# Line tables only (-g1): stack traces keep their files and lines, and the two trees take a few gigabytes
# instead of twenty.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCM_SANITIZE=ON

# clang 14 with libFuzzer, warnings as errors: the game and the fuzz targets (instrumented test programs
# would take gigabytes of disk for runs the two suites above already make).
# Only the core tests are built there, for the seeded random numbers: one seed must give the same numbers
# with clang as with g++.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCM_BUILD_FUZZERS=ON -DCM_BUILD_TESTS=ON -DCM_TEST_FOLDERS=platform/core -DCM_BUILD_BENCHMARKS=OFF \
  -DCM_WERROR=ON
cmake --build build-fuzz -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 build-fuzz/tests/tests_platform_core --gtest_filter='RandomTest.*:StableHashTest.*'
# A fixed seed and run count keep the smoke runs the same from one test run to the next (about ten
# seconds each here); scripts/fuzz.sh is for the long runs.
declare -A smoke_runs=([json_reader]=50000 [scene_loader]=3000 [scenario]=20000 [host_messages]=20000 [profile]=600
  [pictures]=50000 [sign_in]=50000)
for target in json_reader scene_loader scenario host_messages profile pictures sign_in; do
  fuzzer="build-fuzz/fuzz/fuzz_$target"
  regressions=(fuzz/"$target"/regressions/*)
  if [ -e "${regressions[0]}" ]; then
    echo "fuzz_$target: replaying ${#regressions[@]} fixed crash(es)"
    CM_FUZZ_PROFILE_STRICT=1 "$fuzzer" "${regressions[@]}"
  fi
  work="build-fuzz/smoke/$target"
  rm -rf "$work" && mkdir -p "$work"
  status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" -seed=1 -runs="${smoke_runs[$target]}" -timeout=20 -dict="$(ls fuzz/"$target"/*.dict)" \
    -artifact_prefix="$work/" "$work" "fuzz/$target/seeds" >"$work.log" 2>&1 || status=$?
  echo "fuzz_$target: $(grep -E "^Done [0-9]+ runs" "$work.log" || echo "no summary")"
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$work.log"
    echo "fuzz_$target found a crash (exit $status); the input is in $work/"
    exit 1
  fi
done

# g++ 12 at -O3 reports false positives that must not stop a user's build of any target.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$jobs"
