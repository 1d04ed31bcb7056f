#!/usr/bin/env bash
# Regenerates docs/screenshots/: the window tour (tests/window/data/window_tour.jsonl) played in the window
# at 1280x720 under a virtual display, whose capture steps write the menu, a mission's HUD, the driving
# HUD and the pause panel. Extra arguments go to citymissions.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target citymissions
root="$(pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
cd docs/screenshots
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$root/build/citymissions" --quiet \
  --profile "$work/profile.db" --scenario "$root/tests/window/data/window_tour.jsonl" "$@"
ls -l menu.png mission_hud.png driving_hud.png pause_panel.png
