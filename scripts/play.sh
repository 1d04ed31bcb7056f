#!/usr/bin/env bash
# Installs what is missing, builds the game and plays the bundled demo headless, printing the game's log:
# consent scene, splash, main menu, a mission and back to the menu. With --window first it opens the game
# in a window instead, to play from the consent scene until the window closes (profile in the user's data
# folder). Other arguments go to citymissions.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target citymissions
if [ "${1:-}" = "--window" ]; then
  shift
  exec build/citymissions "$@"
fi
profile="$(mktemp -d)/profile.db"
exec build/citymissions --headless --profile "$profile" --scenario scenarios/demo.jsonl "$@"
