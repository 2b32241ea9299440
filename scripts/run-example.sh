#!/usr/bin/env bash
# Builds the project and runs it on a bundled example.
# Until the IDE is built this runs the command-line assembler on the example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
example=${1:-examples/pbt3_counter.psm}
if [ -x build/cli/tarvik-asm ]; then
  cd "$(dirname "$example")"
  exec "$OLDPWD/build/cli/tarvik-asm" --variant 3 --no-exec "$(basename "$example")"
fi
echo "run-example: the assembler is not built yet"
