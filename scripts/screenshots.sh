#!/usr/bin/env bash
# Regenerates docs/screenshots/: the window tour (tests/window/data/window_tour.jsonl) played in the window
# at 1280x720 under a virtual display, whose capture steps write the menu, a mission's HUD, the driving
# HUD and the pause panel; then scripts/panels_tour.jsonl, which opens every panel of the menu, the
# sign-in, a native ad, the exit dialog, a phone call, the objective popup, the weapon panel, the
# game-over panel and the weapon store, from a profile with one mission cleared. Extra arguments go to
# citymissions.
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
"$root/build/citymissions" --headless --quiet --profile "$work/panels.db" --frames 1
sqlite3 "$work/panels.db" "INSERT OR REPLACE INTO entries(key, kind, value) VALUES('LevelsCleared', 0, 1)"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$root/build/citymissions" --quiet \
  --profile "$work/panels.db" --host-config "$root/scenarios/publisher_host.json" \
  --scenario "$root/scripts/panels_tour.jsonl" "$@"
ls -l menu.png mission_hud.png driving_hud.png pause_panel.png missions.png settings.png clear_progress.png \
  your_look.png drones.png cash_store.png sign_in.png native_ad.png exit.png phone_call.png objective.png \
  weapon_panel.png game_over.png weapon_store.png
