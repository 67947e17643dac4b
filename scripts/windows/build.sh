#!/usr/bin/env bash
# `make windows`: cross-builds qtbase and libxlsxwriter into build-windows/prefix, then the tool
# itself, and packs build-windows/kz9-service-<version>-win64.zip. Every step is skipped when it
# finished before, so a second run is quick and an interrupted one resumes.
# With arguments, runs only the named steps (in the given order), e.g. `build.sh qt`.
source "$(dirname "$0")/common.sh"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    wine64 wine ninja-build cmake make dpkg-dev tcl zip unzip xvfb
    qt6-base-dev qt6-base-dev-tools
)

install_packages() {
    local missing=() p
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

apt_update() {
    private_apt update -q
}

# apt-get source downloads and unpacks (patches applied) in src/; a half-unpacked folder from an
# interrupted run is removed first, the downloaded files are reused.
fetch_source() {
    local package="$1" folder="$2"
    # What later steps put into a fresh qtbase tree has to be put in again.
    [ "$package" != qt6-base ] || rm -f "$STAMPS/sqlite-amalgamation" "$STAMPS/qt-patch"
    rm -rf "${SRC:?}"/$folder
    (cd "$SRC" && private_apt source -q "$package")
    source_dir "$folder" >/dev/null
}

# Debian's qtbase comes without its bundled SQLite; the amalgamation is made from the sqlite3
# source (its generator needs tclsh, not the Tcl extension).
sqlite_amalgamation() {
    local sqlite qtbase build="$WIN/sqlite-build"
    sqlite=$(source_dir 'sqlite3-*')
    qtbase=$(source_dir 'qt6-base-*')
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && "$sqlite/configure" --disable-tcl >/dev/null && make -s sqlite3.c sqlite3.h)
    mkdir -p "$qtbase/src/3rdparty/sqlite"
    cp "$build/sqlite3.c" "$build/sqlite3.h" "$qtbase/src/3rdparty/sqlite/"
}

# Qt 6.4's Gui has its DirectWrite font engine and font database only with Direct2D, which is off
# here (its platform plugin needs the wintab that Debian's source lacks); the Windows print engine
# and platform plugin ask for DirectWrite alone and would call what is not there. They get Gui's own
# condition.
qt_patch() {
    local qtbase
    qtbase=$(source_dir 'qt6-base-*')
    sed -i -E 's/^#if QT_CONFIG\((directwrite3?)\)$/#if QT_CONFIG(\1) \&\& QT_CONFIG(direct2d)/' \
        "$qtbase/src/printsupport/platform/windows/qprintengine_win.cpp" \
        "$qtbase/src/plugins/platforms/windows/qwindowsintegration.cpp"
}

# The host tools (moc, rcc, uic...) are Debian's own Qt of the same version. Debian's source has no
# wintab (tablet events) and its cross patch would turn on androiddeployqt.
qt_configure() {
    local qtbase build="$WIN/qtbase-build"
    qtbase=$(source_dir 'qt6-base-*')
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && "$qtbase/configure" -prefix "$PREFIX" -release -shared \
        -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- -qt-host-path /usr \
        -nomake examples -nomake tests \
        -no-opengl -no-dbus -no-icu -no-pkg-config -no-zstd -no-vulkan -no-openssl \
        -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-doubleconversion \
        -sql-sqlite -qt-sqlite -no-sql-odbc -no-sql-psql -no-sql-mysql -no-sql-ibase -no-sql-oci \
        -no-sql-db2 \
        -no-feature-tabletevent -no-feature-direct2d -no-feature-androiddeployqt \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
}

# ninja resumes an interrupted build by itself and prints its progress ([n/total]).
qt_build() {
    "${NICE[@]}" ninja -C "$WIN/qtbase-build" -j "$JOBS"
}

qt_install() {
    ninja -C "$WIN/qtbase-build" install >/dev/null
}

# libxlsxwriter as a static library with MinGW's static zlib, so neither needs a DLL of its own.
xlsxwriter() {
    local src build="$WIN/xlsxwriter-build"
    src=$(source_dir 'libxlsxwriter-*')
    rm -rf "$build"
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
        -DZLIB_LIBRARY="$MINGW_LIB_DIR/libz.a" -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
    "${NICE[@]}" cmake --build "$build" -j "$JOBS"
    cmake --install "$build"
}

# The tool itself, with its own CMake files; compiled again each time, as far as sources changed.
build_project() {
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$WIN/project" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$PREFIX" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${launcher[@]}" >/dev/null
    "${NICE[@]}" cmake --build "$WIN/project" -j "$JOBS" --target kz9-service kz9ctl
}

# The DLLs a program or plugin imports that are ours to ship (Qt's and MinGW's runtime; Windows'
# own are on every machine), with theirs in turn.
shipped_dlls() {
    local todo=("$@") seen=" " file dll found
    while [ ${#todo[@]} -gt 0 ]; do
        file="${todo[0]}"
        todo=("${todo[@]:1}")
        for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
            case "$seen" in *" $dll "*) continue ;; esac
            seen="$seen$dll "
            found=""
            for dir in "$PREFIX/bin" "$MINGW_GCC_DIR" "$MINGW_LIB_DIR"; do
                [ -e "$dir/$dll" ] && { found="$dir/$dll"; break; }
            done
            [ -n "$found" ] || continue
            echo "$found"
            todo+=("$found")
        done
    done
}


# kz9-service-<version>-win64.zip: one folder with the programs, the DLLs and the plugins they
# load, qt.conf pointing Qt at that folder, and the README.
pack() {
    local name stage zip plugins=(platforms/qwindows.dll platforms/qoffscreen.dll sqldrivers/qsqlite.dll
        styles/qwindowsvistastyle.dll)
    name=$(package_name)
    stage="$WIN/pack/$name"
    zip="$WIN/$name.zip"
    rm -rf "$WIN/pack" "$zip" && mkdir -p "$stage"
    # kz9ctl loads its report module beside itself, only for a report.
    cp "$WIN/project/bin/kz9-service.exe" "$WIN/project/bin/kz9ctl.exe" "$WIN/project/bin/kz9ctl-report.dll" "$stage/"
    local p
    for p in "${plugins[@]}"; do
        mkdir -p "$stage/$(dirname "$p")"
        cp "$PREFIX/plugins/$p" "$stage/$p"
    done
    local binaries=("$stage"/*.exe "$stage"/kz9ctl-report.dll)
    for p in "${plugins[@]}"; do binaries+=("$stage/$p"); done
    shipped_dlls "${binaries[@]}" | sort -u | xargs -r cp -t "$stage/"
    x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
    printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$stage/qt.conf"
    cp "$ROOT/README.md" "$ROOT/docs/windows.md" "$stage/"
    (cd "$WIN/pack" && zip -qr "$zip" "$name")
    echo "$zip: $(du -h "$zip" | cut -f1)"
}

# Unpacked into a fresh folder elsewhere, the programs start under Wine and find what they need.
check_package() {
    local zip dir out
    zip="$WIN/$(package_name).zip"
    dir=$(mktemp -d)
    unzip -q "$zip" -d "$dir"
    wine_prefix
    local program="$dir/$(package_name)/kz9ctl.exe"
    # A program that does not start is reported below, not ended on here.
    out=$(cd "$dir" && "$WINE64" "$program" --help 2>&1 | tr -d '\r') || true
    echo "$out" | head -n 1
    (cd "$dir" && "$WINE64" "$program" ports 2>&1 | tr -d '\r') || true
    # With its module found, a report of a history that does not exist fails on the history (2), not
    # on the module (6).
    local status=0 said
    (cd "$dir" && "$WINE64" "$program" --history none.sqlite report last -o r.pdf >said.txt 2>&1) || status=$?
    said=$(tr -d '\r' <"$dir/said.txt")
    rm -rf "$dir"
    case "$out" in
    "usage: kz9ctl"*) echo "the unpacked kz9ctl.exe runs" ;;
    *) echo "the unpacked kz9ctl.exe did not run" >&2; return 1 ;;
    esac
    if [ "$status" != 2 ]; then
        echo "the unpacked kz9ctl.exe did not load its report module: $said (exit $status)" >&2
        return 1
    fi
    echo "the unpacked kz9ctl.exe loads its report module"
}

run_step() {
    case "$1" in
    deps) step deps install_packages ;;
    sources)
        step apt-update apt_update
        step source-qtbase fetch_source qt6-base 'qt6-base-*'
        step source-xlsxwriter fetch_source libxlsxwriter 'libxlsxwriter-*'
        step source-sqlite fetch_source sqlite3 'sqlite3-*'
        ;;
    qt)
        step sqlite-amalgamation sqlite_amalgamation
        step qt-patch qt_patch
        step qt-configure qt_configure
        step qt-build qt_build
        step qt-install qt_install
        ;;
    xlsxwriter) step xlsxwriter xlsxwriter ;;
    project)
        echo "==> project"
        build_project
        ;;
    pack)
        echo "==> pack"
        pack
        check_package
        ;;
    *) echo "unknown step: $1" >&2; exit 2 ;;
    esac
}

start=$SECONDS
if [ $# -gt 0 ]; then
    steps=("$@")
else
    steps=(deps sources qt xlsxwriter project pack)
fi
for s in "${steps[@]}"; do
    run_step "$s"
done
echo "==> all done in $((SECONDS - start)) s"
