#!/usr/bin/env bash
# Installs what is missing, builds the game and plays the bundled demo headless, printing the game's log:
# consent scene, splash, main menu, a mission and back to the menu. Extra arguments go to citymissions.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target citymissions
profile="$(mktemp -d)/profile.db"
exec build/citymissions --headless --profile "$profile" --scenario scenarios/demo.jsonl "$@"
