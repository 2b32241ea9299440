#!/usr/bin/env bash
# Draws the IDE with an example open into docs/screenshot.png (the picture in
# the README). Needs no display: the window is drawn offscreen, with a
# settings file of its own.
#   scripts/screenshot.sh [OUTPUT.png [FILE...]]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tarvik-screenshot
out=${1:-docs/screenshot.png}
shift || true
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(examples/pbtI_blink.psm examples/pbt3_counter.psm)
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen build/tarvik-screenshot "$out" "${files[@]}"
echo "screenshot: wrote $out"
