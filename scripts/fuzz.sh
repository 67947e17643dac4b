#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own folder and runs each over its corpus for a bounded
# time, then tells each one's executions, coverage and corpus. Seeds stay in fuzz/corpus/<target>/;
# what a run finds goes to <folder>/corpus/<target>/ and any crashing input to <folder>/crashes/.
# Usage: scripts/fuzz.sh [folder] [seconds per target] [build jobs]; FUZZ_TARGETS picks targets,
# FUZZ_RUNS stops each target after that many executions (whichever bound comes first).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ9_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_all -j "$jobs"

targets=${FUZZ_TARGETS:-$(cd fuzz/corpus && echo *)}
# Inputs longer than these reach nothing more in their target and only slow it down: a request and
# a reply; the meter's 256-byte buffer twice over; a short run limit a few times over; a few
# dozen lines of a file (the file's own rules are about its lines and its end).
declare -A max_len=([reply_check]=128 [emulator_request]=512 [reception_framing]=512 [config_file]=512)
mkdir -p "$dir/logs" "$dir/crashes"
# A small quarantine of freed memory: a target's allocations live for one input, and the default
# 256 MB only slows each run down, as does a deep stack kept for every allocation (run a crashing
# input again with the defaults for a full report).
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=2}
failed=()
summary=()
for target in $targets; do
    mkdir -p "$dir/corpus/$target"
    log="$dir/logs/$target.log"
    echo "== fuzz_$target for ${seconds} s${FUZZ_RUNS:+ or $FUZZ_RUNS executions}"
    status=0
    "$dir/bin/fuzz_$target" "$dir/corpus/$target" "fuzz/corpus/$target" -max_total_time="$seconds" -runs="${FUZZ_RUNS:--1}" -max_len="${max_len[$target]:-4096}" \
        -print_final_stats=1 -artifact_prefix="$dir/crashes/$target-" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
    summary+=("$(printf '%-20s %12s executions   cov: %-6s corpus: %s' "$target" "${runs:-?}" "${cov:-?}" "${corpus:-?}")")
    if [ "$status" -ne 0 ]; then
        failed+=("$target")
        tail -40 "$log"
    fi
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -ne 0 ]; then
    echo "Failed: ${failed[*]} (logs in $dir/logs, inputs in $dir/crashes)"
    exit 1
fi
