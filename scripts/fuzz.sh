#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh TARGET SECONDS [WORKERS]; TARGET "all" runs each in turn.
# Builds build-fuzz (clang, libFuzzer, ASan+UBSan) when needed. New inputs collect in
# build-fuzz/corpus/TARGET beside the checked-in seeds; a crash lands in build-fuzz/artifacts/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(json_reader scene_loader scenario host_messages profile)
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS [WORKERS]   (targets: ${targets[*]})" >&2
  exit 2
fi
target="$1"
seconds="$2"
workers="${3:-1}"
dir=build-fuzz

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCM_BUILD_FUZZERS=ON -DCM_WERROR=ON >/dev/null
fi

run_one() {
  local name="$1"
  cmake --build "$dir" -j "${CM_JOBS:-6}" --target "fuzz_$name"
  mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name"
  local log="$dir/artifacts/$name/fuzz-$(date +%Y%m%d-%H%M%S).log"
  # Leaks are checked too: a profile or scene that leaks every time is a fault like any other.
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
    -dict="fuzz/$name/$(basename "$(ls fuzz/"$name"/*.dict)")" -artifact_prefix="$dir/artifacts/$name/")
  if [ "$workers" -gt 1 ]; then
    args+=(-fork="$workers" -ignore_crashes=1)
  fi
  echo "fuzz_$name for ${seconds}s with $workers worker(s); log: $log"
  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz/fuzz_$name" "${args[@]}" "$dir/corpus/$name" "fuzz/$name/seeds" >"$log" 2>&1 || status=$?
  # The single-process summary, or the last status line of a -fork run.
  grep -E "^(stat::number|stat::average|#[0-9]+ +DONE|Done [0-9]+ runs|==[0-9]+==ERROR|SUMMARY)" "$log" || true
  grep -E "^#[0-9]+: cov" "$log" | tail -n 1 || true
  ls "$dir/artifacts/$name" | grep -v '\.log$' || true
  return "$status"
}

if [ "$target" = all ]; then
  failed=0
  for t in "${targets[@]}"; do run_one "$t" || failed=1; done
  exit "$failed"
fi
run_one "$target"
