#!/usr/bin/env bash
# The inspector in a real window on a virtual display: F12 widens the window by the panel and
# narrows it again, Ctrl+F12 writes the palette and the pages, Ctrl+F7 steps a paused picture.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 212
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
key() { DISPLAY=$display xdotool key "$1"; sleep "${2:-0.4}"; }
width() { DISPLAY=$display xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }
fail() { echo "$1"; cat "$work/err"; exit 1; }
newest_shot() { ls -t "$work"/run/starburst-*.png | grep -v -- '-bank-\|-palette' | head -1; }

mkdir "$work/run"
(cd "$work/run" && DISPLAY=$display "$bin/starburst" >"$work/out" 2>"$work/err") &
program=$!
id=$(wait_for_window starburst)
before=$(width)
key F12 0.8
[ "$(width)" -eq $((before + 640)) ] || fail "F12 made the window $(width) wide, not $before + 640"

key ctrl+F12
for f in palette bank-0 bank-1 bank-2 bank-3; do
  ls "$work"/run/starburst-*-"$f".png >/dev/null 2>&1 || fail "Ctrl+F12 wrote no $f picture"
done

key Pause 0.5
key ctrl+F5 0.5
first=$(newest_shot)
key ctrl+F5 0.5
[ "$(newest_shot)" != "$first" ] && cmp -s "$first" "$(newest_shot)" || fail "the paused picture moved"
for _ in 1 2 3 4 5 6; do key ctrl+F7 0.15; done
key ctrl+F5 0.5
! cmp -s "$first" "$(newest_shot)" || fail "six steps left the picture as it was"
DISPLAY=$display xdotool search --name 'paused' >/dev/null 2>&1 || fail "the title does not say paused after steps"

key Pause 0.3
key ctrl+F8 0.3
DISPLAY=$display xdotool search --name '1/2 speed' >/dev/null 2>&1 || fail "the title does not show the pace"
key F12 0.8
[ "$(width)" -eq "$before" ] || fail "F12 again left the window $(width) wide, not $before"

key a 0
code=0
wait "$program" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after a key"
echo "inspector window ok"
