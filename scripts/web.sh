#!/usr/bin/env bash
# Builds the browser build (WebAssembly + WebGL2) and serves it on localhost:
#   bash scripts/web.sh [--build-only] [--port N]
# Installs what is missing from Debian (emscripten, chromium), fetches the Debian source packages of the
# libraries the game links, builds them with emcmake into a cache kept across checkouts (once per
# emscripten and package version; CM_WEB_DEPS names another folder), builds the game into build-web/game
# (citymissions.html, .js, .wasm, .data; CM_WEB_BUILD names another) and serves that folder on localhost
# until stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

serve=1
port=8030
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) serve=0 ;;
    --port) port="$2"; shift ;;
    *) echo "usage: scripts/web.sh [--build-only] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh
bash scripts/install-deps.sh --web

jobs="${CM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
emscripten_version="$(dpkg-query -W -f='${Version}' emscripten)"
deps="${CM_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/citymissions/web-deps/emscripten-$emscripten_version}"
prefix="$deps/prefix"
stamps="$deps/stamps"
mkdir -p "$deps/src" "$prefix/include" "$prefix/lib" "$stamps"

# Debian's emscripten 3.1.6 runs its JavaScript tools with Debian's node modules, and its prebuilt system
# libraries are a frozen cache: the ports (-sUSE_SDL=2 and the like) cannot be fetched here.
export NODE_PATH=/usr/share/nodejs
# One set of flags for every library and the game: wasm exceptions, and nothing that bends float results.
export CFLAGS="-O2"
export CXXFLAGS="-O2 -fwasm-exceptions"
export LDFLAGS="-fwasm-exceptions"

# --- The libraries' Debian source packages, from the same archive as the system's binary packages. ---
# A deb-src list of our own beside a private apt state, so the system's sources and lists stay as they are.
fetch_sources() {
  local apt="$deps/apt"
  mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/cache/archives/partial"
  python3 - "$apt/sources.list" <<'EOF'
import glob, sys
# Debian's own archive entries of the system (deb822 stanzas signed by the archive key, or one-line
# entries for the release), turned into source entries.
lines = []
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for stanza in open(path).read().split('\n\n'):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith('#') or ':' not in line:
                continue
            key, value = line.split(':', 1)
            fields[key.strip().lower()] = value.strip()
        if 'deb' not in fields.get('types', '').split() or fields.get('enabled', 'yes') == 'no':
            continue
        if 'debian-archive-keyring' not in fields.get('signed-by', ''):
            continue
        for uri in fields.get('uris', '').split():
            for suite in fields.get('suites', '').split():
                lines.append(f"deb-src [signed-by={fields['signed-by']}] {uri} {suite} main")
for path in ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
    try:
        text = open(path).read()
    except OSError:
        continue
    for line in text.splitlines():
        words = line.split('#', 1)[0].split()
        if not words or words[0] != 'deb':
            continue
        options = [w for w in words[1:] if w.startswith('[')]
        rest = [w for w in words[1:] if not w.startswith('[') and not w.endswith(']')]
        if len(rest) >= 3 and rest[1].startswith('bookworm') and 'main' in rest[2:]:
            lines.append(' '.join(['deb-src'] + options + rest[:2] + ['main']))
if not lines:
    sys.exit("no Debian archive in the system's apt sources to fetch source packages from")
open(sys.argv[1], 'w').write('\n'.join(dict.fromkeys(lines)) + '\n')
EOF
  local apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
    -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" -qq update
  (cd "$deps/src" && apt-get "${apt_options[@]}" -qq source "$@")
}

source_dir() { find "$deps/src" -maxdepth 1 -type d -name "$1-[0-9]*" | sort | tail -n 1; }

wanted=(libsdl2 bullet recastnavigation sqlite3 fmtlib re2 imgui)
missing=()
for package in "${wanted[@]}"; do [ -n "$(source_dir "$package")" ] || missing+=("$package"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Fetching Debian source packages: ${missing[*]}"
  fetch_sources "${missing[@]}"
fi

# --- The libraries, built once into the prefix. ---
# A library is built again when its source package's version changes (the stamp holds its folder's name).
built() { [ -f "$stamps/$1" ] && [ "$(cat "$stamps/$1")" = "$(basename "$(source_dir "$1")")" ]; }
stamp() { basename "$(source_dir "$1")" >"$stamps/$1"; }

cmake_library() {
  local package="$1"; shift
  built "$package" && return 0
  echo "Building $package for the browser"
  local src
  src="$(source_dir "$package")"
  rm -rf "$deps/build/$package"
  emcmake cmake -S "$src" -B "$deps/build/$package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS_RELEASE="" -DCMAKE_CXX_FLAGS_RELEASE="" "$@" >"$deps/build-$package.log" 2>&1 ||
    { tail -n 40 "$deps/build-$package.log"; exit 1; }
  cmake --build "$deps/build/$package" -j "$jobs" >>"$deps/build-$package.log" 2>&1 &&
    cmake --install "$deps/build/$package" >>"$deps/build-$package.log" 2>&1 ||
    { tail -n 40 "$deps/build-$package.log"; exit 1; }
  stamp "$package"
}

cmake_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
cmake_library bullet -DUSE_DOUBLE_PRECISION=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DINSTALL_LIBS=ON \
  -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
cmake_library recastnavigation -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
  -DRECASTNAVIGATION_EXAMPLES=OFF
cmake_library fmtlib -DFMT_DOC=OFF -DFMT_TEST=OFF
# Debian's tarball leaves out RE2's generated Unicode tables; its build makes them from unicode-data.
re2_src="$(source_dir re2)"
[ -f "$re2_src/re2/unicode_groups.cc" ] ||
  make -C "$re2_src" -s REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_casefold.cc re2/unicode_groups.cc
cmake_library re2 -DRE2_BUILD_TESTING=OFF

# SQLite's source tree makes its one-file amalgamation with a native tool; that file is built for the
# browser with the options Debian builds its library with that matter to us, threads off.
if ! built sqlite3; then
  echo "Building sqlite3 for the browser"
  src="$(source_dir sqlite3)"
  work="$deps/build/sqlite3"
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && env -u CFLAGS -u CXXFLAGS -u LDFLAGS "$src/configure" --disable-tcl >"$deps/build-sqlite3.log" 2>&1 &&
    make sqlite3.c >>"$deps/build-sqlite3.log" 2>&1) || { tail -n 40 "$deps/build-sqlite3.log"; exit 1; }
  emcc -O2 -c "$work/sqlite3.c" -o "$work/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_ENABLE_JSON1 -DSQLITE_SECURE_DELETE -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_MAX_SCHEMA_RETRY=25
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/sqlite3.h" "$work/sqlite3ext.h" "$prefix/include/"
  stamp sqlite3
fi

# Dear ImGui ships no build of its own: its core and the SDL and OpenGL backends the overlay uses.
if ! built imgui; then
  echo "Building imgui for the browser"
  src="$(source_dir imgui)"
  work="$deps/build/imgui"
  rm -rf "$work" && mkdir -p "$work" "$prefix/include/imgui/backends"
  objects=()
  for file in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp backends/imgui_impl_sdl.cpp \
    backends/imgui_impl_opengl3.cpp; do
    object="$work/$(basename "$file" .cpp).o"
    em++ $CXXFLAGS -I"$src" -I"$prefix/include/SDL2" -c "$src/$file" -o "$object"
    objects+=("$object")
  done
  emar rcs "$prefix/lib/libimgui.a" "${objects[@]}"
  cp "$src"/*.h "$prefix/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/backends/"
  stamp imgui
fi

# Header-only libraries come from the system's Debian packages as they are; stb's pictures, fonts and
# writer are compiled once here, as its Debian library does for the native build.
if [ ! -f "$stamps/headers" ] || [ "$(cat "$stamps/headers")" != "$(dpkg-query -W -f='${Package}=${Version} ' libstb-dev libglm-dev nlohmann-json3-dev libtweeny-dev)" ]; then
  for dir in nlohmann glm tweeny stb; do
    rm -rf "${prefix:?}/include/$dir"
    cp -r "/usr/include/$dir" "$prefix/include/$dir"
  done
  cat >"$deps/build/stb.c" <<'EOF'
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>
EOF
  emcc -O2 -I"$prefix/include/stb" -c "$deps/build/stb.c" -o "$deps/build/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$deps/build/stb.o"
  dpkg-query -W -f='${Package}=${Version} ' libstb-dev libglm-dev nlohmann-json3-dev libtweeny-dev >"$stamps/headers"
fi

# --- The game. ---
game="${CM_WEB_BUILD:-build-web/game}"
emcmake cmake -S . -B "$game" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCM_WEB_PREFIX="$prefix" \
  -DCM_BUILD_TESTS=OFF -DCM_BUILD_BENCHMARKS=OFF -DCM_WERROR="${CM_WERROR:-OFF}" >/dev/null
cmake --build "$game" -j "$jobs" --target citymissions
ls -l "$game"/citymissions.{html,js,wasm,data}

if [ "$serve" -eq 1 ]; then
  echo "Serving the game at http://localhost:$port/citymissions.html (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$game"
fi
