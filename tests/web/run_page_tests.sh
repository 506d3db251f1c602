#!/bin/bash
# The page's browser tests, or the reason they cannot run (exit 77, which
# CTest counts as skipped): no node, no chromium, no page (no Emscripten),
# or no playwright-core, which install_modules.sh installs once into the
# build folder.
#   run_page_tests.sh PAGE_DIR PCSIM MODULES_DIR CHROMIUM
set -u
page=$1 pcsim=$2 modules=$3 chromium=$4
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "skipped: $1"
    exit 77
}

command -v node >/dev/null || skip "node is not installed (make deps installs nodejs)"
[ -n "$chromium" ] && [ -x "$chromium" ] || skip "chromium is not installed (make deps installs it)"
[ -f "$page/index.html" ] && [ -f "$page/pcdemo.js" ] || skip "the page is not built in $page (it needs emscripten: make deps, then make web)"

bash "$here/install_modules.sh" "$modules" || exit $?

exec node "$here/page.test.mjs" --page "$page" --pcsim "$pcsim" --chromium "$chromium" --modules "$modules/node_modules"
