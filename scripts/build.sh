#!/usr/bin/env bash
# Configures and builds Zentrova into build/ (and, with --win32, the Win32 backends into build-win32/).
set -euo pipefail
cd "$(dirname "$0")/.."

# Release: without debug information the build takes about a third less time and its test
# programs a fraction of the disk (they were 159 and 281 MB), which keeps the whole test run
# well inside its time; the sanitized tree keeps line tables for its reports.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build

if [ "${1:-}" = "--win32" ]; then
  cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-win32
fi
