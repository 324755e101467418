#!/usr/bin/env bash
# The window's own keys, pressed for real on a virtual display: Ctrl+F5 writes a screenshot,
# Ctrl+F6 starts and stops a GIF recording (the title shows it while it runs), Pause freezes the picture until pressed again.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 192
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
key() { DISPLAY=$display xdotool key "$1"; sleep "${2:-0.3}"; }
shots() { ls "$work"/run/starburst-*.png 2>/dev/null | wc -l; }
newest_shot() { ls -t "$work"/run/starburst-*.png | head -1; }
fail() { echo "$1"; cat "$work/err"; exit 1; }

mkdir "$work/run"
(cd "$work/run" && DISPLAY=$display "$bin/starburst" >"$work/out" 2>"$work/err") &
program=$!
wait_for_window starburst >/dev/null

key ctrl+F5
[ "$(shots)" -eq 1 ] || fail "Ctrl+F5 wrote no screenshot"
# The title says what was saved where, for a few seconds.
DISPLAY=$display xdotool search --name "screenshot saved to $(basename "$(newest_shot)") in the working directory" >/dev/null 2>&1 ||
  fail "the title does not say where the screenshot went: $(DISPLAY=$display xdotool search --name starburst getwindowname)"

key ctrl+F6 1.3
# A running recording shows in the title with its length so far.
DISPLAY=$display xdotool search --name 'recording 0:01 \(Ctrl\+F6 stops\)' >/dev/null 2>&1 ||
  fail "the title does not show the recording's length: $(DISPLAY=$display xdotool search --name starburst getwindowname)"
key ctrl+F6
DISPLAY=$display xdotool search --name 'recording' >/dev/null 2>&1 && fail "the title still says recording"
gif=$(ls "$work"/run/starburst-*.gif 2>/dev/null | head -1)
[ -n "$gif" ] || fail "Ctrl+F6 twice wrote no recording"
grep -q "recording written to $(basename "$gif")" "$work/err" || fail "the recording's name was not printed"
[ "$(head -c 6 "$gif")" = GIF89a ] || fail "the recording is not a GIF"
[ "$(tail -c 1 "$gif" | od -An -tx1 | tr -d ' ')" = 3b ] || fail "the recording has no trailer"
[ "$(stat -c %s "$gif")" -gt 10000 ] || fail "the recording holds hardly anything"

key Pause 0.5
key ctrl+F5 0.6
first=$(newest_shot)
key ctrl+F5
second=$(newest_shot)
[ "$first" != "$second" ] || fail "no second screenshot while paused"
cmp -s "$first" "$second" || fail "the picture moved while paused"
grep -q "paused" "$work/err" || fail "the pause was not shown"
DISPLAY=$display xdotool search --name 'paused' >/dev/null 2>&1 || fail "the title does not say paused"

key Pause 0.5
key ctrl+F5
third=$(newest_shot)
! cmp -s "$second" "$third" || fail "the picture stayed frozen after Pause again"

key a 0
code=0
wait "$program" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after a key"
echo "window keys ok"
