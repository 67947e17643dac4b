#!/usr/bin/env bash
# Checks the Debian package that `make package` built: its fields, the files it installs, that its
# dependencies were computed (the Qt serial port library among them) or named (Qt's SQLite driver),
# and that the kz9ctl it installs finds its report module.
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
for path in ./usr/bin/kz9-service ./usr/bin/kz9-emulator ./usr/bin/kz9ctl ./usr/share/applications/kz9-service.desktop \
    ./usr/share/icons/hicolor/scalable/apps/kz9-service.svg ./usr/share/man/man1/kz9-service.1.gz \
    ./usr/share/man/man1/kz9-emulator.1.gz ./usr/share/man/man1/kz9ctl.1.gz \
    ./usr/share/bash-completion/completions/kz9ctl ./usr/share/doc/kz9-service/README.md \
    ./usr/share/doc/kz9-service/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
grep -Eq " \./usr/lib/(.+/)?kz9-service/kz9ctl-report\.so\$" <<<"$contents" ||
    fail "kz9ctl's report module is not in the package"
# Unpacked, kz9ctl loads the module for a report: a history file that does not exist is then its
# error (exit 2), where a module it cannot find would be exit 6.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
status=0
said=$("$root/usr/bin/kz9ctl" --history "$root/none.sqlite" report last -o "$root/r.pdf" 2>&1) || status=$?
[[ $status == 2 && $said == *"cannot read the service history"* ]] ||
    fail "the packaged kz9ctl does not run its report module: $said (exit $status)"
echo "check-package: $deb is complete"
