#!/usr/bin/env bash
# Plays scenarios/soak.jsonl (a city mission driven for 30 minutes of game time) in the
# AddressSanitizer + UndefinedBehaviorSanitizer build and samples the process' resident memory,
# so a leak or a report shows up long before a player would meet it.
# Usage: bash scripts/soak.sh [sample-every-seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

every="${1:-10}"
bash scripts/install-deps.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCM_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$(nproc 2>/dev/null || echo 2)" --target citymissions

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-sanitize/citymissions --headless --quiet --profile "$work/profile.db" \
  --scenario scenarios/soak.jsonl --log "$work/game.log" 2>"$work/stderr" &
pid=$!
echo "seconds_since_start resident_kib" >"$work/rss"
start=$SECONDS
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$((SECONDS - start)) $rss" >>"$work/rss"
  sleep "$every"
done
status=0
wait "$pid" || status=$?
cat "$work/rss"
echo "exit status $status after $((SECONDS - start)) s"
if [ -s "$work/stderr" ]; then
  echo "--- what the sanitizers or the game printed:"
  cat "$work/stderr"
fi
[ "$status" -eq 0 ] && ! grep -q "ERROR: \|runtime error:" "$work/stderr"
