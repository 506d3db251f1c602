#!/usr/bin/env bash
# Builds the host program of docs/own-programs.md (mono/, with the checkout
# beside it as pcdemo/) from the page's own blocks, with GoogleTest, libpng,
# SDL2, Zydis and pkg-config made unfindable, and checks that it prints what
# the page says it prints.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
page=docs/own-programs.md
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The page's blocks, as the documentation's test reads them.
mkdir "$scratch/blocks"
awk -v page="$page" -v blocks="$scratch/blocks" -f "$source_dir/tests/docs/page_script.awk" \
    "$source_dir/$page" >/dev/null
block() {  # the first block of this kind and key
    local number
    number=$(awk -F '\t' -v kind="$1" -v key="$2" '$2 == kind && $4 == key { print $1; exit }' \
        "$scratch/blocks/index")
    [ -n "$number" ] || { echo "$page has no $1 block for $2" >&2; exit 1; }
    echo "$scratch/blocks/$number"
}

mkdir "$scratch/mono"
cp "$(block file mono/mono.cpp)" "$scratch/mono/mono.cpp"
cp "$(block file mono/CMakeLists.txt)" "$scratch/mono/CMakeLists.txt"
ln -s "$source_dir" "$scratch/pcdemo"
cd "$scratch"

cmake -S mono -B mono/build \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_zydis=ON -Wno-dev >configure.log 2>&1 || { cat configure.log >&2; exit 1; }
cmake --build mono/build --parallel "$(nproc)" >build.log 2>&1 || { cat build.log >&2; exit 1; }

mono/build/mono >printed.txt
diff -u --label "$page" --label mono/build/mono "$(block output mono/build/mono)" printed.txt
