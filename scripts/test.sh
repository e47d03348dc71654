#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: the Win32 backends under
# Wine, the whole system under a private Xvfb display with a window manager, then the library
# and the unit tests once more under clang's sanitizers, and every fuzzer for a short budget.
# Prints how long each stage took at the end, whatever the outcome.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/lib/display.sh

# Seconds each fuzzer runs here: enough to replay its corpus (the regression inputs among it)
# and mutate it for a while, within the whole run's 45 minutes; the long runs are by hand,
# `scripts/fuzz.sh SECONDS`.
fuzz_seconds=${ZENTROVA_FUZZ_SECONDS:-20}

stage_names=()
stage_times=()
stage_results=()
run_stage() {
  local name=$1 started=$SECONDS result=ok
  shift
  echo "== $name"
  "$@" || result=FAILED
  stage_names+=("$name")
  stage_times+=($((SECONDS - started)))
  stage_results+=("$result")
  [ "$result" = ok ]
}
print_stages() {
  local i
  echo
  echo "stage                          seconds  result"
  for i in "${!stage_names[@]}"; do
    printf '%-30s %7d  %s\n' "${stage_names[$i]}" "${stage_times[$i]}" "${stage_results[$i]}"
  done
  printf '%-30s %7d\n' "whole run" "$SECONDS"
}

work=$(mktemp -d /tmp/zentrova-test.XXXXXX)
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  stop_display
  rm -rf "$work"
  print_stages
}
trap cleanup EXIT

run_stage "install packages" bash scripts/install-deps.sh
run_stage "build" bash scripts/build.sh --win32

start_display "$work"

win32_tests() {
  # Wine for the Win32 backends: a fresh prefix, a persistent server (so that Wine's helper
  # processes do not hold ctest's output open), crash dialogs off.
  export WINEPREFIX="$work/wine" WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine wineboot --init </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  local status=0
  ctest --test-dir "$root/build-win32" --output-on-failure || status=1
  wineserver -k >/dev/null 2>&1 || true
  unset WINEPREFIX
  return $status
}

status=0
run_stage "Win32 tests (Wine)" win32_tests || status=1
run_stage "tests" ctest --test-dir "$root/build" -j2 --output-on-failure || status=1
run_stage "sanitized build" bash scripts/sanitize.sh build || status=1
run_stage "sanitized unit tests" bash scripts/sanitize.sh test || status=1
run_stage "fuzzers (${fuzz_seconds} s each)" bash scripts/fuzz.sh "$fuzz_seconds" || status=1
exit $status
