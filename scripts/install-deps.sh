#!/usr/bin/env bash
# Installs every Debian 12 package Zentrova needs to build, run and test.
# Idempotent: packages already present are skipped, and apt-get update runs once per call at most.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev
  libx11-dev libxext-dev libxfixes-dev libxi-dev libxtst-dev libxrandr-dev libxinerama-dev
  libgl-dev libxkbcommon-dev libfontconfig-dev
  libisal-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # run
  ffmpeg fonts-dejavu-core qt6-qpa-plugins xdg-utils file
  # the toolkit's own dialogs in the user's language
  qt6-translations-l10n
  # packaging: the desktop entry check and the Debian package's dependency scan
  desktop-file-utils dpkg-dev
  # test: a real X server, a window manager, input synthesis, clipboard
  xvfb xauth xdotool wmctrl scrot x11-xserver-utils xclip openbox xcompmgr sqlite3 procps
  # reports: their PDF pages rendered to pictures
  poppler-utils
  # the sanitized build and the fuzzers
  clang libfuzzer-14-dev libclang-rt-14-dev
  # Win32 backends: cross-compiler and Wine to run their tests
  g++-mingw-w64-x86-64-posix wine64 wine
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
echo "install-deps: done"
