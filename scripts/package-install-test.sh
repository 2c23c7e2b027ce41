#!/usr/bin/env bash
# Installs the Debian package that package.sh made on this machine, uses it
# (ravelbox-cli --version, a compile, the man page), removes it again and
# checks that nothing of it is left. Needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

version="$(sed -n 's/^project(Ravelbox VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
deb="$PWD/build-package/ravelbox_${version}_$(dpkg --print-architecture).deb"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# man-db answers man -w.
install_missing man-db

if dpkg-query -W -f='${Status}' ravelbox 2>/dev/null | grep -q "install ok installed"; then
    echo "A ravelbox package is installed already; this test would remove it" >&2
    exit 1
fi
work="$(mktemp -d)"
trap '$sudo apt-get purge -y -qq ravelbox >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
dpkg-query -L ravelbox >"$work/files"

[ "$(/usr/bin/ravelbox-cli --version)" = "ravelbox-cli $version" ]
printf 'one' >"$work/a.txt"
printf 'two' >"$work/b.txt"
printf 'title x\r\n' >"$work/s.dsc"
printf '%s\r\n' "$work/r.dsr" 1 "$work/s.dsc" "$work/a.txt" "$work/b.txt" >"$work/p.rsc"
/usr/bin/ravelbox-cli compile "$work/p.rsc" >/dev/null
[ "$(cat "$work/r.dsr")" = "onetwo" ]
grep -q '^  %%b_txt = %%rscfile|3' "$work/s.dsc"
[ "$(man -w ravelbox-cli)" = /usr/share/man/man1/ravelbox-cli.1.gz ]
man -w ravelbox >/dev/null
[ -x /usr/bin/ravelbox ]

DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq ravelbox >/dev/null
if dpkg-query -W -f='${Status}' ravelbox 2>/dev/null | grep -q "installed"; then
    echo "ravelbox is still installed" >&2
    exit 1
fi
left=0
while read -r path; do
    # Folders the system shares with other packages stay.
    if [ -e "$path" ] && ! [ -d "$path" ]; then
        echo "left behind: $path" >&2
        left=1
    fi
done <"$work/files"
[ -d /usr/share/doc/ravelbox ] && { echo "left behind: /usr/share/doc/ravelbox" >&2; left=1; }
[ $left -eq 0 ]
echo "The package installs, works and is removed without a trace"
