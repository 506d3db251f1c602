#!/usr/bin/env bash
# The README and every page of docs/ as a new reader takes them: in a fresh
# copy of the checkout named pcdemo/ (what git tracks, and new files it does
# not ignore: what a clone of this work holds), with nothing built; the
# README first, then the index, then the pages in the order the index lists
# them. Each page's blocks run in order, in the state the pages before it
# left, so a page that needs a build says so with a command; every file a
# page shows is written, and every output it states is what the command
# prints. A page's commands start in the checkout, or in the folder that
# holds it when the page says <!-- run from: .. -->.
# The machine is taken as having no display, as CI's has none: make run's
# window would otherwise wait for a key (the window tests test the window).
#
#   read_in_order.sh SOURCE_DIR
set -euo pipefail
docs_here=$(cd "$(dirname "$0")" && pwd)
docs_source=$(cd "$1" && pwd)
source "$docs_here/page_runner.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pcdemo_docs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

checkout=$scratch/work/pcdemo
mkdir -p "$checkout"
if git -C "$docs_source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$docs_source" ls-files -z --cached --others --exclude-standard |
        (cd "$docs_source" && xargs -0 cp --parents -t "$checkout" 2>/dev/null || true)
else
    tar -C "$docs_source" --exclude=./build -cf - . | tar -C "$checkout" -xf -
fi

mapfile -t pages < <(docs_reading_order)
summaries=()
for page in "${pages[@]}"; do
    blocks=$scratch/blocks/$page
    mkdir -p "$blocks"
    docs_write_script "$page" "$blocks" >"$blocks.sh"
    start=$checkout
    [ "$(cat "$blocks/run_from")" = .. ] && start=$scratch/work
    printf '\n==== %s\n' "$page"
    started=$SECONDS
    if ! (cd "$start" && env -u DISPLAY -u WAYLAND_DISPLAY bash "$blocks.sh" </dev/null); then
        echo "docs: $page failed (read in the order: ${pages[*]})" >&2
        exit 1
    fi
    summaries+=("$(docs_summary "$page" "$blocks") ($((SECONDS - started)) s)")
done
echo
printf '%s\n' "${summaries[@]}"
