#!/usr/bin/env bash
# Runs every fuzzing harness of the sanitized tree (scripts/sanitize.sh builds them) for a
# budget of seconds each (default 60), two at a time, each on a scratch copy of its seed
# corpus in tests/fuzz/corpus/<name>/: the tree's corpus is never written. Prints one line per
# harness (executions, executions per second, crashes) and the folder that keeps the logs and
# any crashing, hanging or memory-exhausting input. Exits non-zero when any harness found one.
#   scripts/fuzz.sh [seconds]          FUZZ_JOBS=2 FUZZ_BUILD=build-asan FUZZ_ONLY="Sidecar Draft"
# Long runs by hand: FUZZ_RUNS=10000000 stops each harness after that many executions (the
# seconds still cap it), and FUZZ_KEEP=<folder> keeps each harness's grown corpus in
# <folder>/<name>, so that a later run goes on from where this one stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
budget=${1:-60}
build=${FUZZ_BUILD:-build-asan}
jobs=${FUZZ_JOBS:-2}
harnesses=${FUZZ_ONLY:-$(ls tests/fuzz/corpus)}

source scripts/lib/sanitizer-env.sh
# FUZZ_SCRATCH=/dev/shm keeps the harnesses' scratch files (and their fsyncs) in memory.
out=$(mktemp -d "${FUZZ_SCRATCH:-/tmp}/zentrova-fuzz.XXXXXX")

run_one() {
  local name=$1 binary="$root/$build/tests/fuzz/fuzz_$1"
  local corpus="$out/$name/corpus"
  if [ -n "${FUZZ_KEEP:-}" ]; then corpus="$FUZZ_KEEP/$name"; fi
  mkdir -p "$corpus" "$out/$name/artifacts"
  cp -r "tests/fuzz/corpus/$name/." "$corpus/"
  if [ ! -x "$binary" ]; then
    echo "missing $binary" >"$out/$name/log"
    return
  fi
  # Each input gets 10 s (a hang), the process 2 GB (a runaway allocation); the scratch
  # folders of a run live under its own temporary folder.
  local runs=()
  if [ -n "${FUZZ_RUNS:-}" ]; then runs=(-runs="$FUZZ_RUNS"); fi
  TMPDIR="$out/$name" "$binary" -max_total_time="$budget" "${runs[@]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$name/artifacts/" "$corpus" >"$out/$name/log" 2>&1 || true
}

running=0
for name in $harnesses; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-14s %12s %10s %8s\n' harness executions exec/s crashes
for name in $harnesses; do
  log="$out/$name/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$out/$name/artifacts" -type f | wc -l)
  # A harness that did not run to its end counts as a finding as well.
  if [ "$found" -eq 0 ] && ! grep -q '^Done [0-9]* runs' "$log"; then found=1; fi
  printf '%-14s %12s %10s %8s\n' "$name" "${runs:-0}" "${speed:-0}" "$found"
  if [ "$found" -ne 0 ]; then status=1; fi
done
if [ "$status" -eq 0 ]; then
  rm -rf "$out"
else
  echo "logs and findings: $out"
fi
exit $status
