# Sourced by the install tests: check_installed_tree PREFIX BUILD checks an installed tree and
# runs from it what a user would, comparing the pictures with the build's own.
check_installed_tree() {
  local prefix=$1 build=$2 out
  out=$(mktemp -d)
  [ "$(ls "$prefix/bin")" = vgademos ] || { echo "bin/ holds more than vgademos: $(ls "$prefix/bin")"; return 1; }
  local names
  names=$("$prefix/bin/vgademos" --list | awk '{ print $1 }')
  [ "$(wc -w <<<"$names")" -eq 10 ] || { echo "vgademos --list: $names"; return 1; }
  for program in $names; do
    [ -x "$prefix/libexec/vgademos/$program" ] || { echo "not installed: libexec/vgademos/$program"; return 1; }
  done
  for exe in "$prefix/bin/vgademos" "$prefix"/libexec/vgademos/*; do
    if readelf -S "$exe" | grep -q '\.debug_info\|\.symtab'; then echo "not stripped: $exe"; return 1; fi
  done
  for f in share/man/man6/vgademos.6.gz share/applications/vgademos.desktop \
           share/icons/hicolor/128x128/apps/vgademos.png share/vgademos/bgi/EGAVGA.BGI; do
    [ -s "$prefix/$f" ] || { echo "not installed: $f"; return 1; }
  done
  local readme
  readme=$(find "$prefix/share/doc" -name README.md | head -n 1)
  [ -n "$readme" ] || { echo "README not installed"; return 1; }
  # The manual page sends a reader to the tour beside the README.
  [ -s "$(dirname "$readme")/docs/tour.md" ] || { echo "the tour is not installed beside the README"; return 1; }
  zcat "$prefix/share/man/man6/vgademos.6.gz" | grep -q 'docs/tour\.md' || { echo "the manual page does not name the tour"; return 1; }
  zcat "$prefix/share/man/man6/vgademos.6.gz" | grep -q '^\.B wirefigure' || { echo "the manual page lacks the programs"; return 1; }
  # wirecube reads the graphics library's driver file: through vgademos and from libexec.
  "$prefix/bin/vgademos" wirecube --headless --clock 12:00:00 --until 1 --shot "0.5=$out/via-launcher.png" \
    >"$out/log" 2>&1 || { echo "installed vgademos wirecube failed:"; cat "$out/log"; return 1; }
  "$prefix/libexec/vgademos/wirecube" --headless --clock 12:00:00 --until 1 --shot "0.5=$out/alone.png" \
    >"$out/log" 2>&1 || { echo "installed wirecube failed:"; cat "$out/log"; return 1; }
  "$build/bin/wirecube" --headless --clock 12:00:00 --until 1 --shot "0.5=$out/built.png" >/dev/null 2>&1
  cmp -s "$out/via-launcher.png" "$out/built.png" || { echo "installed vgademos wirecube shows another picture"; return 1; }
  cmp -s "$out/alone.png" "$out/built.png" || { echo "installed wirecube shows another picture"; return 1; }
  rm -rf "$out"
}
