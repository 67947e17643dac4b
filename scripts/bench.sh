#!/usr/bin/env bash
# Runs every benchmark against the paced emulator and prints its figures.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
for b in "$build"/bin/bench_*; do
    echo "== $(basename "$b")"
    "$b"
done
