#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any are
# missing: as root with apt-get, else through sudo; otherwise names them.
set -euo pipefail

packages=(
    cmake make g++ binutils pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libpng-dev libsndfile1-dev libsdl2-dev console-data
    dosbox libunicorn-dev libzydis-dev xvfb x11-apps libx11-dev
    clang libclang-rt-14-dev
    help2man hyperfine
    qemu-system-x86 seabios
    bcc
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    echo "install-deps: missing packages: ${missing[*]}; install them as root (apt-get install ${missing[*]})" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
