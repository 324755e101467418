#!/usr/bin/env bash
# The launcher in a real window on a virtual display: its menu is the one a headless run shows,
# a letter and Enter start wirefigure in the same window, a key ends it and the menu comes back
# with wirefigure still chosen; Esc at the menu ends the visit. Screenshots are named after the
# program running: the menu's vgademos, then wirefigure.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 230
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
key() { DISPLAY=$display xdotool key "$1"; sleep "${2:-0.4}"; }
fail() { echo "$1"; cat "$work/err"; exit 1; }
newest_shot() { ls -t "$work"/run/"${1:-vgademos}"-*.png 2>/dev/null | head -1; }

# What the menu shows with wirefigure chosen, headless.
printf '0.1 key w\n0.2 key w\n' >"$work/choose.txt"
"$bin/vgademos" --headless --script "$work/choose.txt" --until 0.5 --shot "0.4=$work/chosen.png"

mkdir "$work/run"
(cd "$work/run" && DISPLAY=$display "$bin/vgademos" >"$work/out" 2>"$work/err") &
launcher=$!
menu=$(wait_for_window vgademos)
[ -n "$menu" ] || fail "no launcher window"
key w
key w
key ctrl+F5
cmp -s "$(newest_shot)" "$work/chosen.png" || fail "the window's menu is not the headless one"
# The whole display, as a person sees it (kept when LAUNCHER_SCREENSHOT names a file).
if [ -n "${LAUNCHER_SCREENSHOT:-}" ]; then
  DISPLAY=$display import -window root "$LAUNCHER_SCREENSHOT"
fi

key Return 1
program=$(DISPLAY=$display xdotool search --name '^wirefigure' 2>/dev/null | head -1 || true)
[ -n "$program" ] || fail "Enter did not start wirefigure (no window titled so)"
[ "$program" = "$menu" ] || fail "wirefigure opened a window of its own"
key ctrl+F5
[ "$(head -c 8 "$(newest_shot wirefigure)" | od -An -c | tr -d ' ')" = '211PNG\r\n032\n' ] ||
  fail "no screenshot named after wirefigure"
cmp -s "$(newest_shot wirefigure)" "$work/chosen.png" && fail "the menu is still shown while wirefigure runs"

key space 1
back=$(DISPLAY=$display xdotool search --name '^vgademos' 2>/dev/null | head -1 || true)
[ "$back" = "$menu" ] || fail "the menu did not come back in the same window"
key ctrl+F5
cmp -s "$(newest_shot)" "$work/chosen.png" || fail "the menu came back without wirefigure chosen"

key Escape 0
code=0
wait "$launcher" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after Esc at the menu"
echo "launcher window ok"
