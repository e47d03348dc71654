#!/usr/bin/env bash
# Builds and runs the benchmarks on a private Xvfb display. Extra arguments go to Google
# Benchmark, e.g. --benchmark_filter=Store.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/display.sh

bash scripts/install-deps.sh
bash scripts/build.sh

work=$(mktemp -d /tmp/zentrova-bench.XXXXXX)
trap 'stop_display; rm -rf "$work"' EXIT
start_display "$work"
build/bench/zentrova_bench "$@"
