#!/usr/bin/env bash
# The site's pages made from docs/ (make_doc.cmake): every heading and code block of the page
# comes through, the code verbatim; what they point at is there (the tour's pictures, the pages
# they link to); and no Markdown is left in the text.
set -euo pipefail
root=$1
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
docs=(tour your-own-program)
status=0
fail() { echo "$1"; status=1; }
# The code blocks of a page, one after another: from the Markdown's fences, from the HTML's <pre>.
fenced() { awk '/^```/ { inside = !inside; next } inside' "$1"; }
preformatted() {
  awk '/<pre><code>/ { inside = 1; sub(/.*<pre><code>/, "") } /<\/code><\/pre>/ { inside = 0; next } inside' "$1" |
    sed 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'
}
for doc in "${docs[@]}"; do
  md=$root/docs/$doc.md html=$t/$doc.html
  cmake -DINPUT="$md" -DOUTPUT="$html" -P "$root/platform/frontend/web/make_doc.cmake"
  want=$(fenced "$md" | wc -l) got=$(preformatted "$html" | wc -l)
  [ "$want" -gt 0 ] || fail "$doc: no code blocks found in the Markdown"
  diff <(fenced "$md") <(preformatted "$html") >/dev/null || fail "$doc: the code blocks differ ($want lines, $got in the page)"
  want=$(awk '/^```/ { inside = !inside } !inside && /^#+ /' "$md" | wc -l)
  got=$(grep -c '<h[12]>' "$html" || true)
  [ "$want" = "$got" ] || fail "$doc: $want headings, $got in the page"
  # The text outside the code blocks.
  awk '/<pre><code>/ { inside = 1 } !inside; /<\/code><\/pre>/ { inside = 0 }' "$html" >"$t/text"
  if grep -nE '\*\*|\]\(|`|@(LB|RB|SEMICOLON)@|^#' "$t/text" >"$t/left"; then
    fail "$doc: Markdown left in the page: $(head -n 3 "$t/left")"
  fi
  for target in $(grep -oE '(src|href)="[^"]*"' "$t/text" | sed 's/^[a-z]*="//; s/"$//'); do
    case $target in
      http://* | https://*) ;;
      index.html) ;;
      *.html) [[ " ${docs[*]} " == *" ${target%.html} "* ]] || fail "$doc: links to $target, which the site lacks" ;;
      style.css | favicon.ico) ;;
      *) [ -s "$root/docs/$target" ] || fail "$doc: shows $target, which docs/ lacks" ;;
    esac
  done
done
pictures=$(grep -oE 'src="tour/[^"]*"' "$t/tour.html" | wc -l)
[ "$pictures" -eq "$(ls "$root"/docs/tour/*.png | wc -l)" ] || fail "the tour shows $pictures pictures of docs/tour/"
exit $status
