#!/usr/bin/env bash
# Remakes the README's pictures in web/screenshots/ by running the browser
# tests with WEB_SCREENSHOTS set: each test saves its program's panel as it
# checks it.
#   web/make_screenshots.sh [<build folder> [<Linux bin folder>]]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../build}
"$here/build.sh" "$out" "${2:-$out/release/bin}" >/dev/null
WEB_SCREENSHOTS="$here/screenshots" ctest --test-dir "$out/web-native" -L browser --output-on-failure
