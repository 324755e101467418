#!/usr/bin/env bash
# The window's own keys never reach the program, in every program: pressed for real on a
# virtual display, none of them ends a program that any key ends, nor changes the picture of
# one that waits for keys; the program's own key still ends it afterwards.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 230
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
# Each pressed twice where the second undoes the first (help, fullscreen, recording, pause);
# Esc while the help shows closes it.
# Then their second keys, the Alt+letters.
window_keys="F1 F1 F1 Escape alt+Return alt+Return ctrl+F5 ctrl+F6 ctrl+F6 ctrl+F10 Pause Pause F12 ctrl+F8 ctrl+F9 ctrl+F7 ctrl+F7 Pause ctrl+F12 F12
 alt+h alt+h alt+f alt+f alt+s alt+r alt+r alt+p alt+n alt+n alt+p alt+i alt+minus alt+equal alt+w alt+i alt+m Print ctrl+F10"

# Every program the build makes. A key that reaches one ends it, unless it is one of these
# (seconds to wait before the keys | what shows a key that reached it).
names=$("$bin/vgademos" --list | awk '{ print $1 }')
[ -n "$names" ] || { echo "vgademos --list names no program"; exit 1; }
for p in $names; do
  case $p in
    starfield) settle=2.5 shows=ends ;;  # in the replay a key ends it after the pass (about 4 s)
    maze|morph) settle=0 shows=picture ;;  # they wait for keys and draw them
    *) settle=0 shows=ends ;;  # (bounce: a key during the rendering ends that, Esc the replay)
  esac
  run="$work/$p"
  mkdir "$run"
  (cd "$run" && exec env DISPLAY=$display "$bin/$p" >"$run/out" 2>"$run/err") &
  program=$!
  fail() { echo "$p: $1"; cat "$run/err"; kill "$program" 2>/dev/null; exit 1; }
  wait_for_window "$p" >/dev/null
  sleep "$settle"
  for k in $window_keys; do DISPLAY=$display xdotool key "$k"; sleep 0.15; done
  if [ "$shows" = ends ]; then
    # A key that reached the program ends it within a pass of its animation.
    sleep "$([ "$p" = starfield ] && echo 6 || echo 1.5)"
    kill -0 "$program" 2>/dev/null || fail "ended by a window key"
  else
    # The screenshots (Ctrl+F5, Alt+S, PrintScreen) all show the same picture.
    # (The inspector's pictures of the palette and the pages aside.)
    screenshots=$(ls "$run"/"$p"-*.png 2>/dev/null | grep -v -- '-palette\.png\|-bank-\|-page-\|-plane-' || true)
    shots=$(echo "$screenshots" | grep -c . || true)
    [ "$shots" -eq 3 ] || fail "$shots screenshots, expected 3"
    first=$(echo "$screenshots" | head -1)
    for shot in $screenshots; do cmp -s "$first" "$shot" || fail "a window key changed the picture"; done
  fi
  ls "$run"/"$p"-*.gif >/dev/null 2>&1 || fail "Ctrl+F6 twice wrote no recording"
  DISPLAY=$display xdotool key Escape
  code=0
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  wait "$program" || code=$?
  [ "$code" -eq 0 ] || fail "exit code $code after Esc"
done
echo "window keys reach no program"
