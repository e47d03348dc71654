#!/usr/bin/env bash
# Builds the fuzzers into build-fuzz/ with the undefined-behaviour checks only and -O2, for long
# runs by hand: without AddressSanitizer's allocator and shadow memory a harness gets through
# three to six times as many inputs a second, at the price of the memory and leak checks. CI
# and the short runs keep the full build-asan/ tree; run this one with
# FUZZ_BUILD=build-fuzz scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZENTROVA_SANITIZE=ON -DZENTROVA_SANITIZERS=undefined \
  -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O2 -gline-tables-only" "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target "${@:-zentrova_fuzzers}"
