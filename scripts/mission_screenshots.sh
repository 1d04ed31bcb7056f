#!/usr/bin/env bash
# Regenerates docs/screenshots/missions/levelN.png: each mission's won playthrough run headless from a
# profile that has just unlocked it (the first six on one profile, in order), drawn offscreen at a moment that shows what the mission
# is about. Needs a built build/citymissions (or CITYMISSIONS=path) and the sqlite3 shell.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
game="${CITYMISSIONS:-$root/build/citymissions}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$root/docs/screenshots/missions"
mkdir -p "$out"

# level, seconds into its won playthrough: at the wheel, aiming, or in the mission's own scene.
shots=(
  "3 25"     # between the harbour checkpoints at the wheel
  "4 20"     # driving to the halfway point with the pistol picked up
  "5 17.8"   # aiming at the informant
  "6 19"     # running the informer down
  "7 23.2"   # aiming at the first spotter
  "8 17.5"   # the contact's talk
  "9 61"     # the gang's second wave in the sights
  "10 18"    # on the way to the date
  "11 20"    # the bank job under way
  "12 30.6"  # aiming at the tycoon's crew
  "13 30"    # tailing the car
  "14 32"    # holding the block
  "15 22.3"  # just before the shot at the first rigged van
)

for shot in "${shots[@]}"; do
  read -r level seconds <<<"$shot"
  if ((level <= 8)); then
    # The first missions' playthroughs follow each other on one profile, cash and all.
    profile="$work/chain.db"
  else
    # The later ones start from a profile the game made itself with the missions before marked cleared.
    profile="$work/level$level.db"
    "$game" --headless --quiet --scenes "$root/scenes" --profile "$profile" --frames 1
    sqlite3 "$profile" "INSERT OR REPLACE INTO entries(key, kind, value) VALUES('LevelsCleared', 0, $((level - 3)))"
  fi
  "$game" --headless --quiet --scenes "$root/scenes" --profile "$profile" \
    --scenario "$root/scenarios/playthrough/level${level}_won.jsonl" \
    --screenshot-at "$seconds:$out/level$level.png"
done
ls -l "$out"
