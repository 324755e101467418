#!/usr/bin/env bash
# Every script in scripts/ answers --help and -h with its usage, exit code 0, and runs nothing:
# the tools a build or a set-up would call are stand-ins here that leave a mark and fail.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in cmake ctest cpack make emcmake apt-get sudo dpkg-query node; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
failed=0
for script in "$root"/scripts/*; do
  name=$(basename "$script")
  for flag in --help -h; do
    code=0
    out=$(cd "$work" && PATH="$work/bin:$PATH" "$script" "$flag" 2>"$work/err") || code=$?
    if [ "$code" -ne 0 ] || ! grep -q "scripts/$name" <<<"$out" || [ -s "$work/err" ] || [ -e "$work/ran" ]; then
      echo "scripts/$name $flag: exit code $code, ran: $(head -n 2 "$work/ran" 2>/dev/null | tr "\n" ";"), stderr: $(cat "$work/err")"
      echo "$out" | head -3
      failed=1
      rm -f "$work/ran"
    fi
  done
done
[ "$failed" -eq 0 ] && echo "scripts' help ok"
exit "$failed"
