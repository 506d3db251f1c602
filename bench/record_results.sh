#!/usr/bin/env bash
# Makes the table of the last `make bench` (build/bench/RESULTS.md) the
# measured table of bench/RESULTS.md, between its two marker lines; the rest
# of that page stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then echo "usage: $0 (no arguments)" >&2; exit 2; fi
measured=build/bench/RESULTS.md
page=bench/RESULTS.md
begin='<!-- make bench: begin -->'
end='<!-- make bench: end -->'
[ -s "$measured" ] || { echo "record: no $measured: run make bench first" >&2; exit 1; }
grep -qxF "$begin" "$page" && grep -qxF "$end" "$page" ||
    { echo "record: $page has no '$begin' and '$end' lines" >&2; exit 1; }
updated=$(mktemp "$page.XXXXXX")
trap 'rm -f "$updated"' EXIT
awk -v begin="$begin" -v end="$end" -v measured="$measured" '
    $0 == begin { print; while ((getline line < measured) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }' "$page" >"$updated"
mv "$updated" "$page"
echo "record: $page now holds the table of $measured" >&2
