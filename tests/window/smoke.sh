#!/usr/bin/env bash
# A real window on a virtual display: the program starts, shows frames, takes a scripted key
# and ends cleanly; a shot taken from the window run is written.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 90
printf '1.5 key Esc\n' >"$work/script"
start=$(date +%s.%N)
if ! DISPLAY=$display "$bin/starburst" --script "$work/script" --shot "1.0=$work/window.png" \
  --capture "$work/frames" >"$work/out" 2>"$work/err"; then
  echo "starburst failed:"; cat "$work/err"; exit 1
fi
end=$(date +%s.%N)
# The key at 1.5 s of wall-clock time ends it.
awk -v s="$start" -v e="$end" 'BEGIN { d = e - s; if (d < 1.4 || d > 8) { print "ran " d " s"; exit 1 } }'
[ -s "$work/window.png" ] || { echo "no shot written"; exit 1; }
# In real time too, every retrace shows a new picture: the program waits for each one and
# must not miss it however late the host wakes.
frames=$(ls "$work/frames" | wc -l)
distinct=$(for f in "$work/frames"/*.png; do md5sum <"$f"; done | uniq | wc -l)
if [ "$frames" -lt 95 ] || [ "$distinct" -lt $((frames * 9 / 10)) ]; then
  echo "presented $frames frames, $distinct distinct (expected about 105, nearly all distinct)"; exit 1
fi
# The texture path, taken where a GPU scales the picture, runs and ends the same way (here on
# SDL's software renderer, asked for by name).
printf '0.8 key Esc\n' >"$work/script2"
if ! SDL_RENDER_DRIVER=software DISPLAY=$display "$bin/starburst" --script "$work/script2" >"$work/out3" 2>"$work/err3"; then
  echo "starburst on the texture path failed:"; cat "$work/err3"; exit 1
fi
# Real keys through the display server: PrintScreen writes a screenshot, a letter ends the run.
if command -v xdotool >/dev/null 2>&1; then
  (cd "$work" && DISPLAY=$display "$bin/starburst" >"$work/out2" 2>"$work/err2") &
  program=$!
  wait_for_window starburst >/dev/null
  DISPLAY=$display xdotool key Print
  sleep 0.5
  DISPLAY=$display xdotool key a
  code=0
  wait "$program" || code=$?
  [ "$code" -eq 0 ] || { echo "exit code $code after a key"; cat "$work/err2"; exit 1; }
  ls "$work"/starburst-*.png >/dev/null 2>&1 || { echo "PrintScreen wrote no screenshot"; cat "$work/err2"; exit 1; }
fi
echo "window run ok"
