#!/usr/bin/env bash
# Runs the IDE on a plain X server (Xvfb) with an example, drives it with the
# keys a user presses to simulate it (F12 F7 F7 F9 Ctrl+F2 F12), checks that it is still alive after each key, and saves a
# screenshot taken while the program is simulated.
#   scripts/xvfb-simulation.sh [BUILD_DIR] [OUTPUT.png]
# Needs xvfb, xdotool and x11-apps (xwd) plus imagemagick (convert).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shot=${2:-$build/ide-simulation.png}
display=:${TARVIK_XVFB_DISPLAY:-87}
work=$(mktemp -d)
trap 'kill "${ide:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb "$display" -screen 0 1280x860x24 -nolisten tcp &
xvfb=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb TARVIK_SETTINGS=$work/settings.ini
# Settings of a user who has run this version before, with Picoblaze 3
# chosen: no about box at the start.
version=$("$build/TarvikIDE" --version | cut -d' ' -f2)
printf '[Window]\n.key=\nLastVersion=%s\nLeft=dword:00000000\nTop=dword:00000000\nWidth=dword:000004EC\nHeight=dword:00000348\n[Options]\n.key=\nTarvik=dword:00000003\n' "$version" > "$work/settings.ini"
sleep 1
cp examples/pbt3_counter.psm "$work/"
(cd "$work" && exec "$OLDPWD/$build/TarvikIDE" pbt3_counter.psm) &
ide=$!
window_named() { xdotool search --pid "$ide" --onlyvisible --name "$1" 2>/dev/null | head -1 || true; }
win=
for _ in $(seq 100); do
  win=$(window_named "pbt3_counter")
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "no IDE window"; exit 1; }
xdotool windowsize "$win" 1260 840
sleep 0.5

xdotool windowfocus --sync "$win"
sleep 0.3
press() {
  xdotool key "$1"
  sleep "${2:-0.6}"
  kill -0 "$ide" || { echo "IDE died after $1"; exit 1; }
  echo "alive after $1"
}
press F12
press F7
press F7
press F9 1.5
xwd -id "$win" -silent | convert xwd:- "$shot"
press ctrl+F2
press F12
kill "$ide"
wait "$ide" 2>/dev/null || true
echo "screenshot: $shot"
