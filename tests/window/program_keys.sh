#!/usr/bin/env bash
# A program whose keys change with its phase says so in the title: starfield's names the
# recording's keys while it records and the replay's once a key has ended the recording.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/virtual_display.sh" 300
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
(cd "$work" && exec env DISPLAY=$display "$bin/starfield" >"$work/out" 2>"$work/err") &
program=$!
fail() { echo "$1"; cat "$work/err"; kill "$program" 2>/dev/null; exit 1; }
title() { DISPLAY=$display xdotool search --name '^starfield' getwindowname 2>/dev/null | head -1; }
wait_for_window starfield >/dev/null
case $(title) in *"ends the recording"*) ;; *) fail "while recording the title is '$(title)'" ;; esac
DISPLAY=$display xdotool key x
for _ in $(seq 50); do [ "$(title)" = "starfield - any key ends after the pass" ] && break; sleep 0.1; done
[ "$(title)" = "starfield - any key ends after the pass" ] || fail "in the replay the title is '$(title)'"
DISPLAY=$display xdotool key x
code=0
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
wait "$program" || code=$?
[ "$code" -eq 0 ] || fail "exit code $code after a key in the replay"
echo "the title follows the program's phase"
