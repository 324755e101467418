#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs programs from there, from another working
# directory: a graphics-library program must find its driver files without --bgi-dir.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
cd "$work"
for program in starburst wirecube; do
  [ -x "prefix/bin/$program" ] || { echo "not installed: bin/$program"; ls -R prefix; exit 1; }
done
if ! prefix/bin/wirecube --headless --clock 12:00:00 --until 1 --shot "0.5=$work/wirecube.png" \
    >"$work/out" 2>"$work/err"; then
  echo "installed wirecube failed:"; cat "$work/err"; exit 1
fi
[ -s "$work/wirecube.png" ] || { echo "installed wirecube wrote no picture"; exit 1; }
prefix/bin/starburst --headless --until 1 --shot "0.5=$work/starburst.png" >/dev/null
[ -s "$work/starburst.png" ] || { echo "installed starburst wrote no picture"; exit 1; }
doc=$(find prefix/share/doc -name README.md | head -1)
[ -n "$doc" ] || { echo "README not installed"; exit 1; }
if [ -d "$(dirname "$0")/../../docs" ]; then
  [ -d "$(dirname "$doc")/docs" ] || { echo "gallery not installed beside the README"; exit 1; }
fi
echo "install ok"
