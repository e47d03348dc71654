#!/usr/bin/env bash
# Runs the crash loops by hand and prints their figures as a table:
#   tests/crash/crash_loops.sh [cycles] [build folder]
# cycles: kill cycles per loop (default 500; CI runs 20 through ctest). Starts its own Xvfb
# with a window manager; as root it also takes a private network namespace, so that the role
# ports do not meet a Zentrova the user is running. ZENTROVA_CRASH_SEED repeats a run.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
build=${2:+$(realpath -m "$2")}
cd "$(dirname "$self")/../.."
root=$(pwd)
cycles=${1:-500}
build=${build:-$root/build}
tests="$build/tests/process/zentrova_crash_loop_tests"

if [ ! -x "$tests" ]; then
  echo "build the loops first: cmake --build $build --target zentrova_crash_loop_tests" >&2
  exit 2
fi
if [ "$(id -u)" = 0 ] && [ -z "${ZENTROVA_CRASH_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  exec unshare -n env ZENTROVA_CRASH_NETNS=1 bash -c 'ip link set lo up && exec "$0" "$@"' "$self" "$cycles" "$build"
fi

source scripts/lib/display.sh
work=$(mktemp -d /tmp/zentrova-crash.XXXXXX)
trap 'stop_display; rm -rf "$work"' EXIT
start_display "$work"

started=$(date +%s)
status=0
ZENTROVA_CRASH_CYCLES=$cycles "$tests" 2>&1 | tee "$work/run.log" | grep -E '^(\[  (FAILED|PASSED) |crash-loop )' || true
grep -q '^\[  FAILED  \]' "$work/run.log" && status=1
grep -q '^\[  PASSED  \]' "$work/run.log" || status=1
if [ $status != 0 ]; then
  cp "$work/run.log" /tmp/zentrova-crash-loops.log
  echo "what failed: /tmp/zentrova-crash-loops.log"
fi

echo
printf '| %-18s | %8s | %13s | %9s | %4s | %9s |\n' loop cycles "files checked" corrupted lost leftovers
printf '|%s|%s|%s|%s|%s|%s|\n' -------------------- ---------- --------------- ----------- ------ -----------
grep -E '^crash-loop [a-z-]+ cycles=' "$work/run.log" | while read -r _ loop rest; do
  eval "$rest"  # cycles=N files=N corrupted=N lost=N leftovers=N
  printf '| %-18s | %8s | %13s | %9s | %4s | %9s |\n' "$loop" "$cycles" "$files" "$corrupted" "$lost" "$leftovers"
done
echo "took $(( $(date +%s) - started )) s"
exit $status
