#!/usr/bin/env bash
# The soak run: the tool against the emulator's random faults at 9600 baud for SOAK_SECONDS seconds
# (default an hour). SOAK_SEED repeats an earlier run's faults and schedule. Exit code 0 on PASS.
set -uo pipefail
build=${1:-build}
seconds=${SOAK_SECONDS:-3600}
driver=$build/bin/soak_driver
if [ ! -x "$driver" ]; then
    echo "FAIL: no soak driver at $driver (build the soak_driver target)"
    exit 1
fi
# Private folders: the run's settings, its link and its logs never touch the user's.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config TMPDIR=$work
mkdir -m 700 "$work/runtime" "$work/config"
args=(--seconds "$seconds")
[ -n "${SOAK_SEED:-}" ] && args+=(--seed "$SOAK_SEED")
# SOAK_LOGS=DIR keeps the meter's request log and the fault log of the run there.
[ -n "${SOAK_LOGS:-}" ] && args+=(--keep-logs "$SOAK_LOGS")

# A session of its own, so that whatever the driver leaves behind (its emulator, after a crash or a
# hang) goes with it.
setsid "$driver" "${args[@]}" &
pid=$!
wait "$pid"
rc=$?
kill -TERM -- "-$pid" 2>/dev/null
case $rc in
0) ;;
1 | 3) ;; # the driver has said FAIL and why
2) echo "FAIL: the soak driver refused its command line" ;;
*)
    if [ "$rc" -gt 128 ]; then
        echo "FAIL: the soak driver crashed (signal $((rc - 128)))"
    else
        echo "FAIL: the soak driver ended with code $rc"
    fi
    ;;
esac
exit $((rc == 0 ? 0 : 1))
