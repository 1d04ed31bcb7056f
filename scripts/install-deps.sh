#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when they are all present. With --web, the
# browser build's instead: emscripten, the tools that unpack and prepare the libraries' source packages,
# and the headless browser its tests run in.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format python3
  libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libfmt-dev libbullet-dev librecast-dev libre2-dev
  clang libclang-rt-dev  # the clang build and the fuzz targets (libFuzzer and the sanitizer runtimes)
  libsdl2-dev libimgui-dev libstb-dev libegl-dev libgl-dev  # the window, the renderer and its pictures
  libegl-mesa0 libgl1-mesa-dri libglx-mesa0 xvfb xauth      # drawing with no display: offscreen and under Xvfb
  libcurl4-openssl-dev libtweeny-dev libcpp-httplib-dev     # picture downloads, panel tweens, the test server
  sqlite3                                                   # scripts/mission_screenshots.sh seeds saved games
  python3-fonttools fonts-droid-fallback                    # tools/subset_font.py cuts the CJK fallback font
  libxtst-dev                                               # the window test's real X input events
)
if [ "${1:-}" = "--web" ]; then
  packages=(emscripten dpkg-dev tcl unicode-data chromium)
  # The browser tests' driver comes from npm; a machine with its own Node.js and npm keeps them.
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
