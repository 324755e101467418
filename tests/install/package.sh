#!/usr/bin/env bash
# The Debian package of the build: its dependencies declared, lintian and desktop-file-validate
# clean, its tree unpacked into a scratch root (as dpkg would put it under /usr) and run from
# there. Given scripts/package's build (built with Debian's hardening flags), lintian's notes on
# hardening and on unneeded sections must be absent too.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/installed_tree.sh"
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { echo "cpack failed:"; cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/vgademos_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsdl2-2.0-0 libpng16-16 libgif7 zlib1g libx11-6 libxext6; do
  grep -q "\(^\|, \)$needed\( \|,\|$\)" <<<"$depends" || { echo "Depends lacks $needed: $depends"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = vgademos ] || { echo "the package is not named vgademos"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
[ -z "$(ls "$work/root" | grep -v '^usr$')" ] || { echo "the package puts files outside /usr: $(ls "$work/root")"; exit 1; }
for tool in lintian desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "no $tool: scripts/setup installs it"; exit 1; }
done
# Errors and warnings, and the notes that Debian's hardening flags answer.
lintian --fail-on none --display-info "$deb" >"$work/lintian.log" 2>&1 ||
  { echo "lintian did not run:"; cat "$work/lintian.log"; exit 1; }
if grep -q "_FORTIFY_SOURCE" "$build/CMakeCache.txt"; then
  grep -E "^[EW]: |^I: [^ ]+ (hardening-|binary-has-unneeded-section)" "$work/lintian.log" >"$work/found" || true
else
  grep -E "^[EW]: " "$work/lintian.log" >"$work/found" || true
fi
[ ! -s "$work/found" ] || { echo "lintian on the package:"; cat "$work/found"; exit 1; }
desktop-file-validate "$work/root/usr/share/applications/vgademos.desktop" >"$work/desktop.log" 2>&1 || true
[ ! -s "$work/desktop.log" ] || { echo "desktop-file-validate:"; cat "$work/desktop.log"; exit 1; }
cd "$work"
check_installed_tree "$work/root/usr" "$build"
echo "package ok"
