#!/usr/bin/env bash
# Builds everything twice and runs the whole test suite on both builds:
#   build/       GCC, warnings as errors, benchmarks built
#   build-asan/  clang with AddressSanitizer + UndefinedBehaviorSanitizer,
#                plus the libFuzzer targets, each fuzzing briefly
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTARVIK_SANITIZE=ON -DTARVIK_FUZZ=ON -DTARVIK_BENCH=OFF -DTARVIK_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
