#!/usr/bin/env bash
# The gallery script still makes a GIF and a still of every program, and, the runs being
# deterministic, the same files as those committed in docs/.
set -euo pipefail
root=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/scripts/gallery" --bin "$bin" --out "$work" >/dev/null
status=0
for f in "$root"/docs/*.gif "$root"/docs/*.png; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$work/$name"; then echo "gallery: $name differs from docs/$name"; status=1; fi
done
for f in "$work"/*; do
  [ -e "$root/docs/$(basename "$f")" ] || { echo "gallery: $(basename "$f") is not in docs/"; status=1; }
done
exit $status
