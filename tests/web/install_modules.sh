#!/bin/bash
# Installs playwright-core into MODULES_DIR/node_modules from the npm
# registry as the lock file pins it (npm ci; no browser download), unless
# it is there already. Exit 77 with the reason when it cannot.
#   install_modules.sh MODULES_DIR
set -u
modules=$1
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "skipped: $1"
    exit 77
}

command -v node >/dev/null || skip "node is not installed (make deps installs nodejs)"
wanted=$(node -e 'console.log(require(process.argv[1]).packages["node_modules/playwright-core"].version)' "$here/package-lock.json")
installed=$(node -e 'console.log(require(process.argv[1]).version)' "$modules/node_modules/playwright-core/package.json" 2>/dev/null)
[ "$installed" = "$wanted" ] && exit 0
command -v npm >/dev/null || skip "playwright-core is not installed and npm is missing (make deps installs npm)"
mkdir -p "$modules"
cp "$here/package.json" "$here/package-lock.json" "$modules/"
(cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund >npm.log 2>&1) ||
    skip "playwright-core $wanted could not be installed from the npm registry (see $modules/npm.log)"
