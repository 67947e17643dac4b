#!/usr/bin/env bash
# `make windows-test`: the programs of build-windows/kz9-service-<version>-win64.zip, unpacked into a
# folder of their own, run under wine64 against the Linux emulator, with COM1 standing for the
# emulator's pseudo-terminal. Every check runs the Linux build the same way first: the requests the
# meter receives (the emulator's byte log) and what the programs print or write must be the same
# under Wine, besides the exact requests each check expects. Prints each check's result and the
# total duration; exits non-zero when any check fails.
# Argument: the Linux build folder (default build), whose emulator and programs are used.
source "$(dirname "$0")/common.sh"

LINUX_BUILD="$(cd "$ROOT" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)"
RUN="$WIN/test/run"
DRIVE_TIMEOUT=120 # seconds a window may take to appear under Wine on a busy machine
start=$SECONDS
failures=0
results=()

echo "==> Linux build of the emulator and the reference programs in $LINUX_BUILD"
[ -e "$LINUX_BUILD/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$LINUX_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
"${NICE[@]}" cmake --build "$LINUX_BUILD" -j "$JOBS" --target kz9-emulator kz9-service kz9ctl >/dev/null
rm -rf "$RUN" && mkdir -p "$RUN"
# The Windows tool shows its windows through Qt's own Windows platform on a display of its own
# (Qt 6.4's offscreen platform on Windows never ends a modal dialog's loop, so no input box could be
# answered there); the Linux reference runs offscreen.
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp 8>"$RUN/display" >/dev/null 2>&1 &
XVFB_PID=$!
TOOL_PID=""
METER_PID=""
# However the run ends, nothing it started is left running.
cleanup() {
    local pid
    for pid in "$TOOL_PID" "$METER_PID"; do
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    wineserver -k 2>/dev/null || true
    kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
wait_display() { [ -s "$RUN/display" ]; }
for i in $(seq 100); do wait_display && break; sleep 0.1; done
# Every Wine program of the test runs in one Wine session begun here, on that display: the session
# keeps the display its first program had. Its server runs for the whole test with its own output,
# not inheriting that of the first program started.
export DISPLAY=":$(cat "$RUN/display")"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wineserver -p >"$RUN/wineserver.log" 2>&1
wine_prefix
unzip -q "$WIN/$(package_name).zip" -d "$RUN/unpacked"
APP="$RUN/unpacked/$(package_name)"

# --- the meter -------------------------------------------------------------------------------------

# A fresh emulator for each run, its device reached through COM1_LINK; its standard input (control
# lines) is held open on descriptor 9 until it stops.
start_meter() {
    METER_LOG="$1"
    rm -f "$RUN/control" "$METER_LOG" && mkfifo "$RUN/control"
    "$LINUX_BUILD/bin/kz9-emulator" --fast --log "$METER_LOG" --link "$COM1_LINK" \
        <"$RUN/control" >"$RUN/emulator.out" 2>&1 &
    METER_PID=$!
    exec 9>"$RUN/control"
    local i
    for i in $(seq 100); do
        [ -s "$RUN/emulator.out" ] && [ -L "$COM1_LINK" ] && return 0
        sleep 0.1
    done
    echo "the emulator did not start: $(cat "$RUN/emulator.out")" >&2
    return 1
}

stop_meter() {
    exec 9>&-
    kill "$METER_PID" 2>/dev/null || true
    wait "$METER_PID" 2>/dev/null || true
}

# The requests of a byte log from byte OFFSET on, one a line.
requests() {
    tail -c +$((${2:-0} + 1)) "$1" | tr '\r' '\n'
}

log_size() {
    stat -c %s "$1"
}

# --- the checks ----------------------------------------------------------------------------------

# check NAME FAULT: FAULT empty is a pass.
check() {
    local name="$1" fault="$2"
    if [ -z "$fault" ]; then
        results+=("PASS  $name")
        echo "PASS  $name"
    else
        results+=("FAIL  $name: $fault")
        echo "FAIL  $name: $fault"
        failures=$((failures + 1))
    fi
}

# same WHAT LINUX_FILE WINE_FILE: empty when both hold the same, else what differs.
same() {
    cmp -s "$2" "$3" && return 0
    echo "$1 differ from the Linux build's: $(diff "$2" "$3" | head -n 6 | tr '\n' ' ')"
}

# expect WHAT FILE LINE...: empty when FILE holds exactly these lines.
expect() {
    local what="$1" file="$2"
    shift 2
    printf '%s\n' "$@" | cmp -s - "$file" && return 0
    echo "$what: expected $(printf '%s|' "$@"), got $(tr '\n' '|' <"$file")"
}

# The programs of each side. kz9ctl is run as kz9ctl PLATFORM ARGS...; its standard output lands in
# $RUN/PLATFORM/out with Windows line ends taken off (with its exit status), its error output in
# $RUN/PLATFORM/err, the meter's requests in $RUN/PLATFORM/requests.
kz9ctl() {
    local platform="$1" status=0
    shift
    mkdir -p "$RUN/$platform"
    start_meter "$RUN/$platform/bytes.log"
    if [ "$platform" = linux ]; then
        "$LINUX_BUILD/bin/kz9ctl" --port "$COM1_LINK" "$@" >"$RUN/$platform/raw" 2>"$RUN/$platform/err" || status=$?
    else
        (cd "$APP" && "$WINE64" ./kz9ctl.exe --port COM1 "$@") >"$RUN/$platform/raw" 2>"$RUN/$platform/err" || status=$?
    fi
    stop_meter
    tr -d '\r' <"$RUN/$platform/raw" >"$RUN/$platform/out"
    requests "$RUN/$platform/bytes.log" >"$RUN/$platform/requests"
    echo "exit $status" >>"$RUN/$platform/out"
}

# kz9ctl ARGS on both sides: what it printed and the requests must be the same.
kz9ctl_both() {
    kz9ctl linux "$@"
    kz9ctl wine "$@"
    same "output" "$RUN/linux/out" "$RUN/wine/out"
    same "requests" "$RUN/linux/requests" "$RUN/wine/requests"
}

check_kz9ctl() {
    local fault
    kz9ctl wine --help
    fault=$(grep -q '^usage: kz9ctl' "$RUN/wine/out" || echo "no usage text: $(head -c 200 "$RUN/wine/out")")
    check "kz9ctl.exe --help" "$fault"

    kz9ctl wine ports
    fault=$(grep -q '^COM1' "$RUN/wine/out" || echo "COM1 not listed: $(head -c 200 "$RUN/wine/out")")
    check "kz9ctl.exe ports lists COM1" "$fault"

    fault=$(kz9ctl_both read 23)
    [ -n "$fault" ] || fault=$(expect "requests" "$RUN/wine/requests" "R 023")
    [ -n "$fault" ] || fault=$(grep -q $'^23\tSoft.Version\t' "$RUN/wine/out" || echo "printed $(cat "$RUN/wine/out")")
    check "kz9ctl.exe read 23" "$fault"

    export KZ9_PASSWORD=2222
    fault=$(kz9ctl_both write 40 5)
    unset KZ9_PASSWORD
    # What it reads before the login (the meter's identity) is held to the Linux build's above; from
    # the login on, the requests are these.
    tail -n 5 "$RUN/wine/requests" >"$RUN/wine/write-requests"
    [ -n "$fault" ] || fault=$(expect "requests" "$RUN/wine/write-requests" \
        "S 024 2222" "R 017" "S 040 5" "R 040" "S 24 ?")
    [ -n "$fault" ] || [ "$(grep -c '^S ' "$RUN/wine/requests")" -eq 3 ] || fault="sets besides the login, the write and the farewell"
    [ -n "$fault" ] || fault=$(expect "output" "$RUN/wine/out" $'40\tfilter\t5' "exit 0")
    check "kz9ctl.exe write 40 5 with read-back" "$fault"
}

# --- the desktop tool, driven through its request folder ----------------------------------------------

# drive click|enter WINDOW CONTROL|TEXT: waits until the tool has carried it out; else false, with
# the reason in fault. shown then holds what the window said (its title, then its labels' texts).
DRIVE_N=0
drive() {
    local kind="$1" window="$2" argument="$3" i
    DRIVE_N=$((DRIVE_N + 1))
    printf '%s\n%s' "$window" "$argument" >"$DRIVE/.request"
    mv "$DRIVE/.request" "$DRIVE/$kind-$DRIVE_N"
    for i in $(seq $((DRIVE_TIMEOUT * 10))); do
        if [ -e "$DRIVE/done-$DRIVE_N" ]; then
            shown=$(cat "$DRIVE/done-$DRIVE_N")
            return 0
        fi
        if ! kill -0 "$TOOL_PID" 2>/dev/null; then
            fault="the tool ended before: $kind $window $argument"
            return 1
        fi
        sleep 0.1
    done
    fault="no $window to $kind $argument in ${DRIVE_TIMEOUT} s"
    return 1
}

# says TEXT: true when the window last driven showed exactly this line; else the fault says what it
# showed.
says() {
    grep -qxF "$1" <<<"$shown" && return 0
    fault="expected \"$1\", the window showed: $(tr '\n' '|' <<<"$shown")"
    return 1
}

# wait_for CONDITION...: polls a command for up to DRIVE_TIMEOUT seconds.
wait_for() {
    local i
    for i in $(seq $((DRIVE_TIMEOUT * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

scans_seen() {
    [ "$(requests "$METER_LOG" | grep -c '^R 120$')" -ge 2 ]
}

# One session of the tool on PLATFORM: start and connect, the start-up and one scan pass, the
# login, a configuration save, Exit. Each phase's requests go to $RUN/PLATFORM/<phase>.
tool_session() {
    local platform="$1" out="$RUN/$1/tool" mark config history
    rm -rf "$out" && mkdir -p "$out/drive" "$out/home"
    DRIVE="$out/drive"
    DRIVE_N=0
    start_meter "$out/bytes.log"
    config="$out/meter.cfg"
    history="$out/history.sqlite"
    # Settings of its own, as on a first start: the port list stands on COM1, and the technician's
    # name is asked for.
    if [ "$platform" = linux ]; then
        KZ9_WINDOW_SNAPSHOTS="$DRIVE" XDG_CONFIG_HOME="$out/home" XDG_DATA_HOME="$out/home" \
            QT_QPA_PLATFORM=offscreen "$LINUX_BUILD/bin/kz9-service" --port "COM1=$COM1_LINK" --connect \
            --history "$history" >"$out/stderr" 2>&1 &
    else
        wine reg delete 'HKCU\Software\kz9-service' /f >/dev/null 2>&1 || true
        config=$(winepath -w "$config")
        KZ9_WINDOW_SNAPSHOTS=$(winepath -w "$DRIVE") \
            "$WINE64" "$APP/kz9-service.exe" --connect --history "$(winepath -w "$history")" >"$out/stderr" 2>&1 &
    fi
    TOOL_PID=$!

    local fault=""
    # A failed step leaves its reason in fault; the checks below report it, and the run goes on.
    drive enter Technician "Wine Test" || true
    [ -n "$fault" ] || wait_for scans_seen || fault="no two scan passes"
    requests "$METER_LOG" | sed '/^R 120$/q' >"$RUN/$platform/startup"
    check "$platform: start, connect and one scan pass" "$fault"

    mark=$(log_size "$METER_LOG")
    fault=""
    drive click Form1 Command_configure && drive enter QInputDialog 2222 &&
        says "Please Enter password" && drive click QMessageBox Cancel || true
    requests "$METER_LOG" "$mark" >"$RUN/$platform/login"
    [ -n "$fault" ] || fault=$(grep -qx 'S 024 2222' "$RUN/$platform/login" || echo "no password sent")
    check "$platform: login with the password" "$fault"

    mark=$(log_size "$METER_LOG")
    fault=""
    drive click Form_unit_select Command_save_cfg && drive enter Form_file_select "$config" &&
        drive click QMessageBox OK && says "Saving configuration to $config ?" || true
    [ -n "$fault" ] || fault=$(wait_for test -s "$out/meter.cfg" || echo "no configuration file written")
    # The file is complete once it was renamed into place; the last request is answered by then.
    sleep 1
    requests "$METER_LOG" "$mark" >"$RUN/$platform/save"
    cp "$out/meter.cfg" "$RUN/$platform/meter.cfg" 2>/dev/null || : >"$RUN/$platform/meter.cfg"
    # The reads of the save, in the file's order (the screen's live readings go on between them).
    cut -d ' ' -f 1,2 "$RUN/$platform/meter.cfg" | tr -d '\r' >"$RUN/$platform/saved-indexes"
    grep -Fxf "$RUN/$platform/saved-indexes" "$RUN/$platform/save" >"$RUN/$platform/save-reads" || true
    [ -n "$fault" ] || fault=$(cmp -s "$RUN/$platform/saved-indexes" "$RUN/$platform/save-reads" ||
        echo "the save's reads are not the file's lines in order")
    check "$platform: configuration save" "$fault"

    mark=$(log_size "$METER_LOG")
    fault=""
    drive click Form_unit_select Command_exit && drive click Form1 Command3 || true
    local status=0
    if [ -z "$fault" ]; then
        wait_for eval '! kill -0 '"$TOOL_PID"' 2>/dev/null' || fault="the tool did not end"
    fi
    kill "$TOOL_PID" 2>/dev/null || true
    wait "$TOOL_PID" || status=$?
    requests "$METER_LOG" "$mark" >"$RUN/$platform/exit"
    [ -n "$fault" ] || [ "$status" -eq 0 ] || fault="exit status $status"
    [ -n "$fault" ] || [ "$(tail -n 1 "$RUN/$platform/exit")" = "S 24 ?" ] || fault="the last request is not the farewell"
    [ -n "$fault" ] || [ "$(grep -cx 'S 24 ?' "$RUN/$platform/exit")" -eq 1 ] || fault="not one farewell"
    check "$platform: Exit with the farewell" "$fault"
    stop_meter
}

check_tool() {
    tool_session linux
    tool_session wine
    local fault
    fault=$(same "start-up requests" "$RUN/linux/startup" "$RUN/wine/startup")
    [ -n "$fault" ] || [ "$(head -n 1 "$RUN/wine/startup")" = "R 023" ] || fault="the start did not read the version first"
    check "kz9-service.exe start-up and scan requests as on Linux" "$fault"
    fault=$(same "save's reads" "$RUN/linux/save-reads" "$RUN/wine/save-reads")
    [ -n "$fault" ] || fault=$(same "saved files" "$RUN/linux/meter.cfg" "$RUN/wine/meter.cfg")
    check "kz9-service.exe configuration file as on Linux" "$fault"
}

check_kz9ctl
check_tool

duration=$((SECONDS - start))
{
    echo "make windows-test on $(date -u '+%Y-%m-%d %H:%M UTC'): $((${#results[@]} - failures)) of ${#results[@]} checks passed in ${duration} s"
    printf '%s\n' "${results[@]}"
} | tee "$WIN/test/last-run.txt"
[ "$failures" -eq 0 ]
