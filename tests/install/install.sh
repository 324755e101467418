#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs programs from there, from another working
# directory: vgademos alone on the PATH, the programs in libexec/vgademos, stripped, and a
# graphics-library program finding its driver file without --bgi-dir, from either place.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/installed_tree.sh"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
cd "$work"
check_installed_tree "$work/prefix" "$build"
doc=$(find prefix/share/doc -name README.md | head -1)
if [ -d "$(dirname "$0")/../../docs" ]; then
  [ -d "$(dirname "$doc")/docs" ] || { echo "gallery not installed beside the README"; exit 1; }
fi
echo "install ok"
