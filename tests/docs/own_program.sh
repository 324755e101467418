#!/usr/bin/env bash
# The program of docs/your-own-program.md, built from the page's code blocks: it answers --help
# with its name, shows a moving picture in mode 13h on two pages that it flips, and a key ends it.
set -euo pipefail
bin=$1 name=$2
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
help=$("$bin" --help)
grep -q "^$name: " <<<"$help" || { echo "--help does not name $name"; exit 1; }
printf '1.5 key Space\n' >"$t/script"
code=0
"$bin" --headless --script "$t/script" --until 3 --shot 0.5="$t/a.png" --shot 1.0="$t/b.png" \
  --inspect 1.0="$t/b.json" --inspect 1.0143="$t/c.json" --capture "$t/frames" >"$t/out" 2>&1 || code=$?
[ "$code" -eq 0 ] || { echo "exit code $code:"; cat "$t/out"; exit 1; }
# A PNG's width and height, from its header.
size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
# It ended at the key, not at --until: a frame at each of 70 retraces a second up to 1.5 s.
frames=$(ls "$t/frames" | wc -l)
[ "$frames" -ge 100 ] && [ "$frames" -le 110 ] || { echo "$frames frames for 1.5 s at 70 Hz"; exit 1; }
[ "$(size "$t/a.png")" = 320x200 ] || { echo "not mode 13h: $(size "$t/a.png")"; exit 1; }
cmp -s "$t/a.png" "$t/b.png" && { echo "the picture does not move"; exit 1; }
# Mode 13h, and from one retrace to the next the display start goes from one bank to the other.
grep -q '"number": "0x13"' "$t/b.json" || { echo "no mode 13h in the snapshot"; exit 1; }
starts=$(cat "$t/b.json" "$t/c.json" | grep -o '"display_start": [0-9]*' | awk '{print $2}' | sort -n | xargs)
[ "$starts" = "0 16384" ] || { echo "display starts at two retraces: $starts"; exit 1; }
echo "own program ok: $frames frames"
