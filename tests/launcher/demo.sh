#!/usr/bin/env bash
# scripts/demo before it sets up or builds anything: its help, and a wrong name answered with
# the nearest program and the ten programs' names (no benchmark, no test binary).
set -euo pipefail
root=$1
help=$("$root/scripts/demo" --help)
grep -q "scripts/demo NAME" <<<"$help" || { echo "no help: $help"; exit 1; }
code=0
err=$("$root/scripts/demo" mze 2>&1 >/dev/null) || code=$?
[ "$code" -eq 2 ] || { echo "exit code $code for a wrong name"; exit 1; }
expected="demo: no program 'mze'; did you mean maze? The programs: bounce cloud fireworks maze morph ring starburst starfield wirecube wirefigure"
[ "$err" = "$expected" ] || { echo "wrong name answered: $err"; exit 1; }
echo "demo ok"
