#!/usr/bin/env bash
# wirefigure in a real window on a virtual display: every picture the window presented (its
# --capture) is a finished frame, never a page being drawn; program_tests checks the frames.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 141
printf '1.5 key Esc\n' >"$work/script"
if ! DISPLAY=$display "$bin/wirefigure" --script "$work/script" --capture "$work/frames" >"$work/out" 2>"$work/err"; then
  echo "wirefigure failed:"; cat "$work/err"; exit 1
fi
[ ! -s "$work/out" ] || { echo "unexpected output:"; cat "$work/out"; exit 1; }
VGADEMOS_WINDOW_FRAMES="$work/frames" "$bin/program_tests" --gtest_filter='WirefigureWindow.*'
