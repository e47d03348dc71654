#!/usr/bin/env bash
# Builds the library, the unit tests and the fuzzers once more with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, and runs the unit tests there: any report fails.
# usage: sanitize.sh [build|test]   (both when none is given)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-all}

if [ "$what" = all ] || [ "$what" = build ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DZENTROVA_SANITIZE=ON -DZENTROVA_SANITIZERS=address,undefined \
    -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" "${launcher[@]}" >/dev/null
  cmake --build build-asan --target zentrova_unit_tests zentrova_fuzzers
fi

if [ "$what" = all ] || [ "$what" = test ]; then
  source scripts/lib/sanitizer-env.sh
  ctest --test-dir "$root/build-asan" -L unit -j2 --output-on-failure
fi
