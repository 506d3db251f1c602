#!/usr/bin/env bash
# Builds tests/library_use as a project of its own against the checkout,
# with GoogleTest, libpng, SDL2 and pkg-config made unfindable, and checks
# what its program prints.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake -S "$source_dir/tests/library_use" -B "$scratch/build" -DPCDEMO_SOURCE="$source_dir" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
    -Wno-dev >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; exit 1; }
cmake --build "$scratch/build" --parallel "$(nproc)" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log" >&2; exit 1; }

expected=$'mode 7, page 0, 80 columns, 256 KB\nclock after the tone: 500000 us'
actual=$("$scratch/build/mono")
if [ "$actual" != "$expected" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$actual" >&2
    exit 1
fi
