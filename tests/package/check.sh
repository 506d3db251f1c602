#!/usr/bin/env bash
# Installs the build into a scratch prefix, as `cmake --install` does for a
# user, and builds two projects of another's against it: a host program on
# the simulated PC and a DOS program with the package's DOS toolchain. The
# installed pcsim runs the latter.
#   check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pcdemo_package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

quietly() {  # runs a step, shows its output only when it fails
    local log=$scratch/step.log
    "$@" >"$log" 2>&1 || { echo "failed: $*" >&2; cat "$log" >&2; exit 1; }
}

quietly cmake --install "$build_dir" --prefix "$prefix"
for file in bin/pcsim bin/wav_report bin/pcdemo lib/pcdemo/pcdemo_live.so \
            share/man/man1/pcsim.1 share/man/man1/wav_report.1 share/pcdemo/DEMO.COM \
            include/pcdemo/machine/machine.h lib/cmake/pcdemo/pcdemoConfig.cmake \
            lib/cmake/pcdemo/dos-toolchain.cmake; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done

quietly cmake -S "$source_dir/tests/package/host" -B "$scratch/host" -DCMAKE_PREFIX_PATH="$prefix" \
    -DEXAMPLE_SOURCE="$source_dir/tests/library_use/mono.cpp"
quietly cmake --build "$scratch/host"
expected=$'mode 7, page 0, 80 columns, 256 KB\nclock after the tone: 500000 us'
actual=$("$scratch/host/mono")
[ "$actual" = "$expected" ] || { printf 'host program printed:\n%s\n' "$actual" >&2; exit 1; }

quietly cmake -S "$source_dir/tests/package/dos" -B "$scratch/dos" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/pcdemo/dos-toolchain.cmake" \
    -DEXAMPLE_SOURCE="$source_dir/tests/programs/beep.cpp"
quietly cmake --build "$scratch/dos"
[ -s "$scratch/dos/BEEP.COM" ] || { echo "BEEP.COM was not made" >&2; exit 1; }
"$prefix/bin/pcsim" --fast --trace "$scratch/beep.txt" "$scratch/dos/BEEP.COM"
grep -q '^out 42h E8$' "$scratch/beep.txt" || { echo "BEEP.COM did not sound 880 Hz" >&2; exit 1; }

# The installed demonstration and the installed DEMO.COM say the same.
cmp <("$prefix/bin/pcsim" --fast) <("$prefix/bin/pcsim" --fast "$prefix/share/pcdemo/DEMO.COM")
