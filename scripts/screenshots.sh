#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots under a virtual X display: the port choice window and
# the main window connected to the emulator. Needs imagemagick's import (apt-get install imagemagick).
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "${1:-build}"
fi
build=$2
out=docs/screenshots
mkdir -p "$out"
export XDG_CONFIG_HOME=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d)
# The technician's name, which the first start asks for, is known already.
printf '[History]\nTechnician=Tess Tech\n' > "$XDG_CONFIG_HOME/kz9-service.conf"
meter=/tmp/kz9-shot-meter-$$
"$build/bin/kz9-emulator" --link "$meter" > /dev/null &
emulator=$!
trap 'kill $emulator 2>/dev/null || true' EXIT
sleep 0.5
"$build/bin/kz9-service" --port "COM1=$meter" &
app=$!
sleep 2
import -window root -trim +repage "$out/port-choice.png"
kill $app
"$build/bin/kz9-service" --port "COM1=$meter" --connect &
app=$!
sleep 12
import -window root -trim +repage "$out/main-window.png"
kill $app
