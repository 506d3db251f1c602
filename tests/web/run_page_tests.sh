#!/bin/bash
# The page's browser tests, or the reason they cannot run (exit 77, which
# CTest counts as skipped): no node, no chromium, no page (no Emscripten),
# or no playwright-core. playwright-core comes from the npm registry as the
# lock file pins it, installed once into the build folder (npm ci; no
# browser download), and taken from there when it is already installed.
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

wanted=$(node -e 'console.log(require(process.argv[1]).packages["node_modules/playwright-core"].version)' "$here/package-lock.json")
installed() {
    node -e 'console.log(require(process.argv[1]).version)' "$modules/node_modules/playwright-core/package.json" 2>/dev/null
}
if [ "$(installed)" != "$wanted" ]; then
    command -v npm >/dev/null || skip "playwright-core is not installed and npm is missing (make deps installs npm)"
    mkdir -p "$modules"
    cp "$here/package.json" "$here/package-lock.json" "$modules/"
    if ! (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund >npm.log 2>&1); then
        skip "playwright-core $wanted could not be installed from the npm registry (see $modules/npm.log)"
    fi
fi

exec node "$here/page.test.mjs" --page "$page" --pcsim "$pcsim" --chromium "$chromium" --modules "$modules/node_modules"
