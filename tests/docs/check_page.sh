#!/usr/bin/env bash
# The parts of one page that need no build: every link leads to a file (and
# heading) of the checkout, the index links every page, and the page can be
# run as written (page_script.awk takes every block and directive).
# read_in_order.sh runs it.
#
#   check_page.sh SOURCE_DIR PAGE   (PAGE relative to SOURCE_DIR)
set -euo pipefail
docs_here=$(cd "$(dirname "$0")" && pwd)
docs_source=$(cd "$1" && pwd)
page=$2
source "$docs_here/page_runner.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
docs_check_links "$page" || status=1
if [ "$page" = docs/README.md ]; then docs_check_index "$page" || status=1; fi
mkdir "$scratch/blocks"
docs_write_script "$page" "$scratch/blocks" >/dev/null || status=1
[ "$status" -ne 0 ] || echo "docs: $page: every link leads where it says, and the page can be run as written"
exit "$status"
