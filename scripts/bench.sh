#!/usr/bin/env bash
# Runs every benchmark against the paced emulator and prints its figures, after the machine they
# were taken on. Every benchmark runs; the script fails when any of them did (a figure under its
# lower bound, or a flow that did not run).
set -uo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "== load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
failed=()
for b in "$build"/bin/bench_*; do
    echo "== $(basename "$b")"
    "$b" || failed+=("$(basename "$b")")
done
echo "== load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if ((${#failed[@]})); then
    echo "== failed: ${failed[*]}"
    exit 1
fi
