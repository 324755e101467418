#!/usr/bin/env bash
# wirefigure in a real window on a virtual display: every picture the window presented (its
# --capture) is a finished frame, never a page being drawn; program_tests checks the frames.
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
display=""
for n in $(seq 141 190); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number"; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
printf '1.5 key Esc\n' >"$work/script"
if ! DISPLAY=$display "$bin/wirefigure" --script "$work/script" --capture "$work/frames" >"$work/out" 2>"$work/err"; then
  echo "wirefigure failed:"; cat "$work/err"; exit 1
fi
[ ! -s "$work/out" ] || { echo "unexpected output:"; cat "$work/out"; exit 1; }
VGADEMOS_WINDOW_FRAMES="$work/frames" "$bin/program_tests" --gtest_filter='WirefigureWindow.*'
