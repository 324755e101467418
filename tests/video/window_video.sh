#!/usr/bin/env bash
# Ctrl+F6 in the window with --window-record webm: a video with the sound, as long as the keys
# held it, announced like the GIF.
set -euo pipefail
bin=$(cd "$1" && pwd)
source "$(dirname "$0")/../window/virtual_display.sh" 242
command -v xdotool >/dev/null 2>&1 || { echo "xdotool missing"; exit 1; }
command -v ffprobe >/dev/null 2>&1 || { echo "ffprobe missing (scripts/setup installs ffmpeg)"; exit 1; }
fail() { echo "$1"; cat "$work/err"; exit 1; }

mkdir "$work/run"
(cd "$work/run" && DISPLAY=$display XDG_PICTURES_DIR="$work/run" SDL_AUDIODRIVER=dummy "$bin/bounce" --window-record webm >"$work/out" 2>"$work/err") &
program=$!
wait_for_window bounce >/dev/null
DISPLAY=$display xdotool key ctrl+F6
sleep 1.5
DISPLAY=$display xdotool search --name 'recording 0:0[12] \(Ctrl\+F6 stops\)' >/dev/null 2>&1 ||
  fail "the title does not show the recording's length"
DISPLAY=$display xdotool key ctrl+F6
sleep 0.5
DISPLAY=$display xdotool key Escape
wait "$program" || fail "bounce ended with $?"
video=$(ls "$work"/run/bounce-*.webm 2>/dev/null | head -1)
[ -n "$video" ] || fail "Ctrl+F6 twice wrote no video"
grep -qF "recording written to $video" "$work/err" || fail "the video's name was not printed"
ls "$work"/run | grep -q '\.tmp-' && fail "a temporary file was left: $(ls "$work/run")"
streams=$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$video" | tr '\n' ' ')
[ "$streams" = "vp9,320,200 opus " ] || fail "the video holds: $streams"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
awk -v l="$length" 'BEGIN { exit !(l > 1.4 && l < 2.5) }' || fail "the video lasts $length s for about 1.5 s between the keys"
echo "ok: $(basename "$video"), $length s"
