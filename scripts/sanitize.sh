#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of its own and
# runs the whole suite there, with the same emulator pacing as the plain suite. Every sanitizer
# report, also one from an emulator or tool that a test starts, is written to a log file in the
# folder; any such file fails the run, so a finding in a child process cannot pass unseen.
# Usage: scripts/sanitize.sh [folder] [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-sanitize}
jobs=${2:-$(nproc)}

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ9_SANITIZE=ON
cmake --build "$dir" --target kz9_suites -j "$jobs"

logs="$PWD/$dir/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"
# Every program runs slower under the sanitizers; the few tests whose outcome hangs on an exchange
# ending before a fixed time-out allow for it (tests/common/TimingTolerance.h).
export KZ9_TIMING_TOLERANCE=2

status=0
(cd "$dir" && ctest --output-on-failure -j "$jobs") || status=$?
shopt -s nullglob
reports=("$logs"/*)
if [ ${#reports[@]} -ne 0 ]; then
    for report in "${reports[@]}"; do
        echo "== $report"
        cat "$report"
    done
    echo "Sanitizer reports: ${#reports[@]}"
    status=1
fi
exit "$status"
