# Sourced by the window tests: a scratch directory $work and a virtual display $display (an
# Xvfb on the first free number from $1, of the screen $XVFB_SCREEN (default 1024x768x24) and
# with the further Xvfb options of $XVFB_OPTIONS), both gone when the test ends, and
# wait_for_window.
work=$(mktemp -d)
# The window's screenshots and recordings go to the working directory, whatever pictures
# folder the user who runs the tests has.
unset XDG_PICTURES_DIR
export XDG_CONFIG_HOME=$work/config
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
display=""
# Another test (of this tree or another) may take the same number at the same moment: the
# display is ours once the lock file holds our server's process id.
for n in $(seq "$1" $(($1 + 50))); do
  # A number is taken while the server in its lock file runs; a lock or socket left by a server
  # that was killed is no obstacle (Xvfb replaces both).
  owner=$({ tr -d ' ' <"/tmp/.X$n-lock"; } 2>/dev/null || true)
  [ -n "$owner" ] && kill -0 "$owner" 2>/dev/null && continue
  # shellcheck disable=SC2086  # options, split on purpose
  Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp ${XVFB_OPTIONS:-} >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    kill -0 "$xvfb" 2>/dev/null || break
    [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb" ] && { display=":$n"; break; }
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$display" ] || { echo "no free display number"; exit 1; }

# Waits (up to 5 s) for a window whose title starts with $1 and lets it settle; prints its id.
wait_for_window() {
  local id=""
  for _ in $(seq 50); do
    id=$(DISPLAY=$display xdotool search --name "^$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  sleep 0.5
  echo "$id"
}
