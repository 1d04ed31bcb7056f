#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh TARGET SECONDS [WORKERS [RUNS]]; TARGET "all" runs
# each in turn. With WORKERS > 1, that many processes share the corpus, each stopping after SECONDS or
# RUNS executions, whichever comes first. Builds build-fuzz (clang, libFuzzer, ASan+UBSan) when needed.
# New inputs collect in build-fuzz/corpus/TARGET beside the checked-in seeds; a crash lands in
# build-fuzz/artifacts/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=(json_reader scene_loader scenario host_messages profile pictures sign_in)
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS [WORKERS [RUNS]]   (targets: ${targets[*]})" >&2
  exit 2
fi
target="$1"
seconds="$2"
workers="${3:-1}"
runs="${4:-}"
dir=build-fuzz

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCM_BUILD_FUZZERS=ON -DCM_WERROR=ON >/dev/null
fi

run_one() {
  local name="$1"
  cmake --build "$dir" -j "${CM_JOBS:-6}" --target "fuzz_$name"
  local root="$PWD"
  local artifacts="$root/$dir/artifacts/$name"
  mkdir -p "$dir/corpus/$name" "$artifacts"
  local stamp
  stamp="$(date +%Y%m%d-%H%M%S)"
  local log="$artifacts/fuzz-$stamp.log"
  # Leaks are checked too: a profile or scene that leaks every time is a fault like any other.
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=1024 -print_final_stats=1
    -dict="$root/fuzz/$name/$(basename "$(ls fuzz/"$name"/*.dict)")" -artifact_prefix="$artifacts/")
  if [ -n "$runs" ]; then args+=(-runs="$runs"); fi
  local status=0
  if [ "$workers" -gt 1 ]; then
    # Each job writes fuzz-JOB.log into the folder it starts in, so each run gets a folder of its own.
    local jobs_dir="$artifacts/jobs-$stamp"
    mkdir -p "$jobs_dir"
    echo "fuzz_$name for ${seconds}s${runs:+ or $runs runs} on each of $workers workers; logs: $jobs_dir"
    (cd "$jobs_dir" &&
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$root/$dir/fuzz/fuzz_$name" "${args[@]}" -jobs="$workers" -workers="$workers" \
        "$root/$dir/corpus/$name" "$root/fuzz/$name/seeds" >"$log" 2>&1) || status=$?
    local total=0 count
    for job in "$jobs_dir"/fuzz-*.log; do
      count="$(grep -E "^stat::number_of_executed_units" "$job" | awk '{print $2}')"
      # A job stopped by a crash has no summary: its last status line counts instead.
      [ -n "$count" ] || count="$(grep -oE "^#[0-9]+" "$job" | tail -n 1 | tr -d '#')"
      total=$((total + ${count:-0}))
      grep -HE "^(==[0-9]+==ERROR|SUMMARY|fuzz check failed)" "$job" || true
    done
    echo "executions over all workers: $total"
  else
    echo "fuzz_$name for ${seconds}s; log: $log"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/fuzz/fuzz_$name" "${args[@]}" "$dir/corpus/$name" "fuzz/$name/seeds" >"$log" 2>&1 || status=$?
    grep -E "^(stat::number|stat::average|#[0-9]+ +DONE|Done [0-9]+ runs|==[0-9]+==ERROR|SUMMARY)" "$log" || true
  fi
  ls "$artifacts" | grep -vE '\.log$|^jobs-' || true
  return "$status"
}

if [ "$target" = all ]; then
  failed=0
  for t in "${targets[@]}"; do run_one "$t" || failed=1; done
  exit "$failed"
fi
run_one "$target"
