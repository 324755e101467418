#!/usr/bin/env bash
# The X server goes away in the middle of a run: the run ends as on a hang-up, with one line
# that says so, exit code 129, and its recording and sound finished, whichever way the window
# presents its pictures.
set -euo pipefail
bin=$(cd "$1" && pwd)
base=$(dirname "$0")
run_case() {  # NAME SIGNAL XVFB_OPTIONS [VAR=VALUE for the program]
  local name=$1 signal=$2
  (
    export XVFB_OPTIONS=$3
    source "$base/virtual_display.sh" 140
    cd "$work"
    env "${@:4}" DISPLAY="$display" "$bin/fireworks" --record a.gif --audio a.wav >out 2>err &
    program=$!
    # Under way: the recording's first frames are out.
    for _ in $(seq 100); do [ "$(stat -c %s a.gif.tmp-* 2>/dev/null || echo 0)" -gt 20000 ] && break; sleep 0.1; done
    kill "-$signal" "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    # A server killed outright leaves its lock and socket: the number would stay taken.
    n=${display#:}
    if [ "$({ tr -d " " <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb" ]; then rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"; fi
    xvfb=""
    code=0
    for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$program" 2>/dev/null; then kill -9 "$program"; echo "$name: still running 10 s after the server went"; exit 1; fi
    wait "$program" || code=$?
    fail() { echo "$name: $1"; cat err; exit 1; }
    [ "$code" -eq 129 ] || fail "exit code $code, expected 129"
    [ "$(grep -c . err | tr -d ' ')" -eq "$(grep -c 'warning: no audio device' err || true)" ] && fail "nothing said"
    [ "$(grep -vc 'warning: no audio device' err)" -eq 1 ] || fail "more than one line"
    grep -qx 'fireworks: the connection to the X server was lost: ending the run' err || fail "not the line expected"
    [ "$(head -c 6 a.gif)" = GIF89a ] && [ "$(tail -c 1 a.gif | od -An -c | tr -d ' ')" = ';' ] || fail "GIF not finished"
    data=$(od -An -tu4 -j40 -N4 a.wav | tr -d ' ')
    [ "$(head -c 4 a.wav)" = RIFF ] && [ "$data" -gt 0 ] && [ "$data" -eq $(($(stat -c %s a.wav) - 44)) ] || fail "WAV not finished"
    ! ls ./*.tmp-* >/dev/null 2>&1 || fail "temporary files left: $(ls ./*.tmp-*)"
  )
}
run_case "shared memory, server ended" TERM ""
run_case "SDL's renderer, server killed" KILL "" SDL_RENDER_DRIVER=software
run_case "window surface, server ended" TERM "-extension MIT-SHM"
echo "display loss ok"
