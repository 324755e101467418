#!/usr/bin/env bash
# The gallery script still makes a GIF and a still of every program, and, the runs being
# deterministic, the same files as those committed in docs/; the README shows every one of them
# at 4:3, as the window does. The same for the tour's inspector pictures in docs/tour/, each shown
# in docs/tour.md.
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
for f in "$work"/*.gif "$work"/*.png; do
  name=$(basename "$f")
  [ -e "$root/docs/$name" ] || { echo "gallery: $name is not in docs/"; status=1; }
  size=$(grep -o "<img src=\"docs/$name\" width=\"[0-9]*\" height=\"[0-9]*\"" "$root/README.md" | head -1 |
         sed 's/.*width="\([0-9]*\)" height="\([0-9]*\)"/\1 \2/' || true)
  if [ -z "$size" ]; then echo "gallery: the README shows no docs/$name"; status=1; continue; fi
  read -r w h <<<"$size"
  [ $((w * 3)) -eq $((h * 4)) ] || { echo "gallery: the README shows docs/$name at $w x $h, not 4:3"; status=1; }
done
for f in "$root"/docs/tour/*.png; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$work/tour/$name"; then echo "gallery: tour/$name differs from docs/tour/$name"; status=1; fi
done
for f in "$work"/tour/*.png; do
  name=$(basename "$f")
  [ -e "$root/docs/tour/$name" ] || { echo "gallery: tour/$name is not in docs/tour/"; status=1; }
  grep -q "](tour/$name)" "$root/docs/tour.md" || { echo "gallery: docs/tour.md shows no tour/$name"; status=1; }
done
exit $status
