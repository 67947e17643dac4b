# Shared by the Windows build and test scripts: folders, the step runner and the private apt call.
# Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WIN="${WIN_DIR:-$ROOT/build-windows}"
PREFIX="$WIN/prefix"
SRC="$WIN/src"
STAMPS="$WIN/stamps"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
JOBS="${JOBS:-2}"
MINGW_GCC_DIR=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
MINGW_LIB_DIR=/usr/x86_64-w64-mingw32/lib
mkdir -p "$WIN" "$SRC" "$STAMPS"

# Long compilations yield to the machine's other work.
NICE=(nice -n 10)

# Runs a named step once: its stamp file records that it finished, so an interrupted run resumes at
# the step it was in. Steps themselves are written to be rerun safely.
step() {
    local name="$1"
    shift
    if [ -e "$STAMPS/$name" ]; then
        echo "==> $name: done before, reused"
        return 0
    fi
    echo "==> $name"
    local start=$SECONDS
    "$@"
    touch "$STAMPS/$name"
    echo "==> $name: finished in $((SECONDS - start)) s"
}

# apt-get with its own source list, lists and cache under build-windows/apt: the machine's apt
# state stays untouched.
private_apt() {
    local dir="$WIN/apt"
    mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
    cat >"$dir/sources.list.d/bookworm-src.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
    apt-get -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/sources.list.d" \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" "$@"
}

# The one source folder apt-get source unpacked for a package (e.g. "qt6-base" -> src/qtbase-...).
source_dir() {
    local found
    found=$(find "$SRC" -mindepth 1 -maxdepth 1 -type d -name "$1" | sort | tail -n 1)
    [ -n "$found" ] || { echo "no source folder matching $1 in $SRC" >&2; return 1; }
    echo "$found"
}

# Wine in a prefix of its own under build-windows, made once. COM1 is registered to a fixed path that
# each test run points at the emulator's pseudo-terminal (Wine would reset a dosdevices link).
WINE64=/usr/lib/wine/wine64
COM1_LINK="$WIN/test/com1"
export WINEPREFIX="$WIN/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

make_wine_prefix() {
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
}

# COM1 is registered again each time, so that a checkout moved elsewhere still finds its link.
wine_prefix() {
    step wine-prefix make_wine_prefix
    mkdir -p "$(dirname "$COM1_LINK")"
    wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$COM1_LINK" /f >/dev/null 2>&1
}

# The zip's name and its one folder: kz9-service-<the project's version>-win64.
package_name() {
    echo "kz9-service-$(sed -n 's/^project(kz9-service VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")-win64"
}
