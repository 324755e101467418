#!/usr/bin/env bash
# --scale N means N times the mode's picture at 4:3 in every mode, the default is 2 for the
# 320x200 modes and 1 for the wider ones, and --no-aspect shows square pixels at the mode's size.
set -euo pipefail
bin=$(cd "$1" && pwd)
XVFB_SCREEN=1600x1200x24 source "$(dirname "$0")/virtual_display.sh" 260
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
# program | options | the window's size once the program's mode is set
cases=(
  "starburst||640x480"
  "starburst|--scale 1|320x240"
  "starburst|--scale 3|960x720"
  "starburst|--no-aspect|640x400"
  "wirecube||640x480"
  "wirecube|--scale 1|640x480"
  "wirecube|--scale 2|1280x960"
  "wirefigure||640x480"
  "wirefigure|--no-aspect|640x350"
)
for row in "${cases[@]}"; do
  IFS='|' read -r p opts expected <<<"$row"
  # shellcheck disable=SC2086  # options, split on purpose
  (cd "$work" && exec env DISPLAY=$display "$bin/$p" $opts >/dev/null 2>"$work/err") &
  program=$!
  id=$(wait_for_window "$p")
  [ -n "$id" ] || { echo "$p $opts: no window"; cat "$work/err"; exit 1; }
  size=$(DISPLAY=$display xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')
  kill "$program"; wait "$program" 2>/dev/null || true
  [ "$size" = "$expected" ] || { echo "$p $opts: window $size, expected $expected"; cat "$work/err"; exit 1; }
done
echo "window sizes ok"
