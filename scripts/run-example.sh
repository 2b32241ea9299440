#!/usr/bin/env bash
# Builds the project and runs it on a bundled example. With a display
# (X11 or Wayland) the IDE opens the example; without one the command-line
# assembler prints its log and the listing, then the headless simulator runs
# the program for a few hundred steps and prints its port writes and state.
#   scripts/run-example.sh [EXAMPLE.psm [VARIANT]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

example=${1:-examples/pbt3_counter.psm}
variant=${2:-3}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/TarvikIDE ]; then
  echo "run-example: opening $example in the IDE"
  # The IDE starts in the processor chosen last (Picoblaze I on a first start).
  # Unless the caller names a settings file, the demo keeps one of its own in
  # build/, set to the example's processor, so the user's settings stay as they are.
  if [ -z "${TARVIK_SETTINGS:-}" ]; then
    case "$variant" in
      1|I|i) number=1 ;; 2|II|ii) number=2 ;; 3) number=3 ;; 4|CR|cr|C|c) number=4 ;; 5|6) number=5 ;;
      *) echo "run-example: unknown variant '$variant' (I, II, 3, CR or 6)" >&2; exit 2 ;;
    esac
    export TARVIK_SETTINGS=$PWD/build/run-example.ini
    if [ -f "$TARVIK_SETTINGS" ] && grep -q '^Tarvik=' "$TARVIK_SETTINGS"; then
      sed -i "s/^Tarvik=.*/Tarvik=$number/" "$TARVIK_SETTINGS"
    else
      printf '[Options]\nTarvik=%s\n' "$number" > "$TARVIK_SETTINGS"
    fi
    echo "run-example: settings of the demo: $TARVIK_SETTINGS (Picoblaze $variant)"
  else
    echo "run-example: it is a Picoblaze $variant program; if the status bar shows another Mode,"
    echo "run-example: choose Picoblaze $variant in the Settings menu before pressing F12 (Simulate)."
  fi
  exec build/TarvikIDE "$example"
fi

echo "run-example: no display found (DISPLAY and WAYLAND_DISPLAY are unset), so the"
echo "run-example: command-line tools run instead; with a display this opens the IDE."
top=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$example" "$work/"
cd "$work"
name=$(basename "$example")
"$top/build/cli/tarvik-asm" --variant "$variant" --no-exec --listing listing.txt "$name"
echo "--- listing"
cat listing.txt
echo "--- simulation"
"$top/build/cli/tarvik-sim" --variant "$variant" --max-steps 400 "$name"
