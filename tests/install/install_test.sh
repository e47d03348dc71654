#!/usr/bin/env bash
# Installs the built program into a temporary prefix, as `cmake --install` does for a user, and
# packages it as CPack does for Debian; then checks what a desktop needs to find and start it.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() {  # root prefix: the installed tree under root, meant to live at prefix
  local root=$1 prefix=$2 tree="$1$2"
  for program in zentrova zentrova-shot; do
    [ -L "$tree/bin/$program" ] || fail "$program is not linked into bin"
    [ -x "$(readlink -f "$tree/bin/$program")" ] || fail "bin/$program does not reach an executable"
    # The program finds its window icon beside the executable the link leads to.
    [ -s "$(dirname "$(readlink -f "$tree/bin/$program")")/RECURSOS/ico3.ico" ] || fail "no icon beside $program"
  done
  for size in 16 24 32 48 64 128 256; do
    local icon="$tree/share/icons/hicolor/${size}x${size}/apps/zentrova.png"
    file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "icon $icon is not a $size px PNG"
  done
  local entry="$tree/share/applications/zentrova.desktop"
  local out
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  ! grep -q "error" <<<"$out" || fail "desktop-file-validate: $out"
  # Exec quotes the path as one argument; TryExec is the plain path.
  grep -qxF "Exec=\"$prefix/bin/zentrova\"" "$entry" || fail "the entry does not start $prefix/bin/zentrova"
  grep -qxF "TryExec=$prefix/bin/zentrova" "$entry" || fail "the entry does not try $prefix/bin/zentrova"
  grep -qx "Icon=zentrova" "$entry" || fail "the entry does not name the theme icon"
  grep -qxF "Exec=\"$prefix/bin/zentrova\" --role=viewer" "$entry" || fail "no action for the editor"
}

# A user's install under a prefix of their own, staged the way packagers do; then one whose
# path holds a space, which the entry must keep as one argument.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/zentrova-test >/dev/null
check_tree "$work/stage" /opt/zentrova-test
DESTDIR="$work/spaced" cmake --install "$build" --prefix "/opt/Zentrova Apps" >/dev/null
check_tree "$work/spaced" "/opt/Zentrova Apps"

# The installed program runs from its link, with no build tree to lean on: without a display
# it says so and exits 2, and the one-shot command explains its usage.
set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$work/stage/opt/zentrova-test/bin/zentrova" 2>&1); rc=$?
set -e
[ $rc -eq 2 ] || fail "installed zentrova without a display exited $rc: $out"
grep -q "Zentrova" <<<"$out" || fail "installed zentrova said: $out"
set +e
out=$("$work/stage/opt/zentrova-test/bin/zentrova-shot" 2>&1); rc=$?
set -e
[ $rc -ne 0 ] && grep -q "uso: zentrova-shot" <<<"$out" || fail "installed zentrova-shot said ($rc): $out"

# The Debian package: the same tree under /usr, with its dependencies declared.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/zentrova_*.deb)
dpkg-deb -x "$deb" "$work/deb"
check_tree "$work/deb" /usr
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libsqlite3 ffmpeg; do
  grep -q "$needed" <<<"$depends" || fail "the package does not depend on $needed: $depends"
done
echo "install and package: ok ($(basename "$deb"))"
