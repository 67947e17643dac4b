#!/usr/bin/env bash
# Starts the meter emulator on a pseudo-terminal and opens the tool on it; pressing OK connects.
set -euo pipefail
build=${1:-build}
link=${XDG_RUNTIME_DIR:-/tmp}/kz9-demo-meter
"$build/bin/kz9-emulator" --link "$link" --model "${KZ9_DEMO_MODEL:-base}" > /dev/null &
emulator=$!
trap 'kill $emulator 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running under xvfb-run." >&2
    exec_prefix=(xvfb-run -a)
else
    exec_prefix=()
fi
"${exec_prefix[@]}" "$build/bin/kz9-service" --port "COM1=$link" "$@"
