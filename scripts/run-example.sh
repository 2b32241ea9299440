#!/usr/bin/env bash
# Builds the project and runs it on a bundled example: the command-line
# assembler prints its log and the listing, then the headless simulator runs
# the program for a few hundred steps and prints its port writes and state.
# (Once the IDE is built, this opens the example in it.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

example=${1:-examples/pbt3_counter.psm}
variant=${2:-3}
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
