#!/usr/bin/env bash
# Window keys sent as fast as a script can: each press is decided by the modifiers that came
# with it, however soon the next event follows. starburst ends on any key it gets, so a bare F7
# (Ctrl already let go) would end it; a bare F12 taken for Ctrl+F12 would save the inspector's
# pages.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 280
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
run=$work/run
mkdir "$run"
export XDG_PICTURES_DIR=$work/pictures
mkdir "$XDG_PICTURES_DIR"
(cd "$run" && exec env DISPLAY=$display "$bin/starburst" >"$work/out" 2>"$work/err") &
program=$!
fail() { echo "$1"; cat "$work/err"; kill "$program" 2>/dev/null; exit 1; }
wait_for_window starburst >/dev/null

# The first Ctrl+F7 pauses, the others step; F12 shows and hides the panel; one Ctrl+F12 saves.
storm=""
for _ in $(seq 60); do storm="$storm ctrl+F7 F12"; done
for _ in 1 2 3; do
  DISPLAY=$display xdotool key --delay 0 $storm ctrl+F12 $storm
  sleep 1
  kill -0 "$program" 2>/dev/null || fail "a window key reached the program"
done
# Into the pictures folder, named after the program.
saves=$(find "$XDG_PICTURES_DIR" -name 'starburst-*-palette.png' | wc -l)
[ "$saves" -eq 3 ] || fail "$saves saves of the palette in the pictures folder, expected 3"
[ -z "$(ls "$run")" ] || fail "files in the working directory: $(ls "$run")"

# Still paused: Alt+P (Pause's second key) goes on, and the program's own key ends it.
DISPLAY=$display xdotool key alt+p
sleep 0.5
DISPLAY=$display xdotool key a
code=0
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "still paused after Alt+P"
wait "$program" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after a key"
echo "a storm of window keys reaches no program"
