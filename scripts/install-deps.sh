#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and with "fuzz" also those of
# the fuzz targets; does nothing when all are present. gcc brings its own sanitizer runtimes.
set -euo pipefail
packages=(
    g++ make cmake pkg-config
    qt6-base-dev qt6-serialport-dev libqt6serialport6
    libqt6sql6 libqt6sql6-sqlite
    libxlsxwriter-dev
    xvfb xauth fonts-dejavu-core
    openbox xdotool libxcb1-dev
    poppler-utils
    dpkg-dev file gzip
    python3 python3-openpyxl
)
# clang and its libFuzzer runtime, for `make fuzz` only: CI does not fuzz, and `make test` on a fresh
# machine need not wait for them.
if [ "${1:-}" = fuzz ]; then
    packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
