#!/usr/bin/env bash
# morph in a real window on a virtual display: while it waits for a key it sleeps, and real keys
# through the display server still wake it at once. The screenshot after a few keys is the
# picture a headless run shows after the same keys, and so is what the display shows; Esc ends
# it with exit code 0.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 160
for tool in xdotool xwd; do command -v $tool >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 0; }; done
(cd "$work" && DISPLAY=$display "$bin/morph" >"$work/out" 2>"$work/err") &
program=$!
window=$(wait_for_window morph)
for key in Left Up t t t f; do
  DISPLAY=$display xdotool key "$key"
  sleep 0.3
done
# What the display shows, after pictures drawn whole and drawn as changes only.
DISPLAY=$display xwd -silent -id "$window" -out "$work/window.xwd"
DISPLAY=$display xdotool key Print
sleep 0.5
# F1 shows the help over the picture, never in it (the screenshot then is the same); Esc closes
# the help without reaching morph, and the picture is whole again.
DISPLAY=$display xdotool key F1
sleep 0.4
DISPLAY=$display xwd -silent -id "$window" -out "$work/help.xwd"
DISPLAY=$display xdotool key ctrl+F5
sleep 0.5
DISPLAY=$display xdotool key Escape
sleep 0.4
kill -0 "$program" 2>/dev/null || { echo "Esc closing the help reached morph"; cat "$work/err"; exit 1; }
DISPLAY=$display xwd -silent -id "$window" -out "$work/after.xwd"
DISPLAY=$display xdotool key Escape
code=0
wait "$program" || code=$?
[ "$code" -eq 0 ] || { echo "exit code $code after Esc"; cat "$work/err"; exit 1; }
shots=$(ls "$work"/morph-*.png 2>/dev/null || true)
[ "$(echo "$shots" | wc -w)" -eq 2 ] || { echo "PrintScreen and Ctrl+F5 wrote no two screenshots"; cat "$work/err"; exit 1; }
printf '0.1 key Left\n0.2 key Up\n0.3 key t\n0.4 key t\n0.5 key t\n0.6 key f\n' >"$work/script"
"$bin/morph" --headless --script "$work/script" --until 1 --shot "0.9=$work/headless.png"
for shot in $shots; do
  cmp "$shot" "$work/headless.png" || { echo "the window showed another picture than the headless run"; exit 1; }
done
for dump in window help after; do
  help=(); [ "$dump" = help ] && help=(VGADEMOS_WINDOW_HELP=1)
  env "${help[@]}" VGADEMOS_WINDOW_XWD="$work/$dump.xwd" VGADEMOS_WINDOW_PNG="$work/headless.png" \
    "$bin/platform_tests" --gtest_filter='WindowPicture.*' --gtest_brief=1 >"$work/picture" 2>&1 ||
    { echo "$dump:"; cat "$work/picture"; exit 1; }
done
echo "window run ok"
