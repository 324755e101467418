#!/usr/bin/env bash
# scripts/demo before it sets up or builds anything: its help, and a wrong name answered with
# the nearest program and the names of the programs the build makes (no benchmark, no test
# binary): demo.sh ROOT "NAME..."
set -euo pipefail
root=$1
programs=${2:?the names of the programs the build makes}
help=$("$root/scripts/demo" --help)
grep -q "scripts/demo NAME" <<<"$help" || { echo "no help: $help"; exit 1; }
code=0
err=$("$root/scripts/demo" mze 2>&1 >/dev/null) || code=$?
[ "$code" -eq 2 ] || { echo "exit code $code for a wrong name"; exit 1; }
expected="demo: no program 'mze'; did you mean maze? The programs: $programs"
[ "$err" = "$expected" ] || { echo "wrong name answered: $err"; exit 1; }
echo "demo ok"
