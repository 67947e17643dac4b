#!/usr/bin/env bash
# Checks the Debian package that `make package` built: its fields, the files it installs and that
# its dependencies were computed (the Qt serial port library among them) or named (Qt's SQLite driver).
set -euo pipefail
build=${1:-build}
deb=$(ls "$build"/kz9-service_*.deb | head -n 1)
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
fail() { echo "check-package: $*" >&2; exit 1; }
for field in "Package: kz9-service" "Version: " "Maintainer: " "Description: " "Depends: "; do
    grep -q "^ $field" <<<"$info" || fail "no '$field' in the package's fields"
done
grep -q "^ Depends:.*libqt6serialport6" <<<"$info" || fail "Depends does not name libqt6serialport6"
grep -q "^ Depends:.*libqt6sql6-sqlite" <<<"$info" || fail "Depends does not name libqt6sql6-sqlite"
for path in ./usr/bin/kz9-service ./usr/bin/kz9-emulator ./usr/share/applications/kz9-service.desktop \
    ./usr/share/icons/hicolor/scalable/apps/kz9-service.svg ./usr/share/man/man1/kz9-service.1.gz \
    ./usr/share/man/man1/kz9-emulator.1.gz ./usr/share/doc/kz9-service/README.md \
    ./usr/share/doc/kz9-service/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
echo "check-package: $deb is complete"
