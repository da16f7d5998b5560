#!/usr/bin/env bash
# Builds the web edition under <build folder> (default: build/ beside web/):
#   web-native/  the reference tools (the Linux cores without a screen, the
#                font maker) and the browser tests' CTest entries
#   web/site/    the page, built with Emscripten
# <Linux bin folder> is where the browser tests find the Linux programs.
# Prints the site folder.
#   web/build.sh [<build folder> [<Linux bin folder>]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../build}
linux_bin=${2:-$out/release/bin}
# Emscripten's JavaScript optimiser needs acorn, which Debian installs as a
# Node.js module outside Node's own search path.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
cmake -S "$here" -B "$out/web-native" -G Ninja -DWEB_SITE="$out/web/site" \
  -DLINUX_BIN_DIR="$linux_bin" >/dev/null
cmake --build "$out/web-native" >&2
emcmake cmake -S "$here" -B "$out/web" -G Ninja -DFONT_TOOL="$out/web-native/cp437_font" >/dev/null
cmake --build "$out/web" >&2
echo "$out/web/site"
