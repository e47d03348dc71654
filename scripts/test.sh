#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: the Win32 backends
# under Wine, then the whole system under a private Xvfb display with a window manager.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/lib/display.sh

bash scripts/install-deps.sh
bash scripts/build.sh --win32

work=$(mktemp -d /tmp/zentrova-test.XXXXXX)
cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
start_display "$work"

# Wine for the Win32 backends: a fresh prefix, a persistent server (so that Wine's helper
# processes do not hold ctest's output open), crash dialogs off.
export WINEPREFIX="$work/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot --init </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1

status=0
ctest --test-dir "$root/build-win32" --output-on-failure || status=1
wineserver -k >/dev/null 2>&1 || true
unset WINEPREFIX

ctest --test-dir "$root/build" -j2 --output-on-failure || status=1
exit $status
