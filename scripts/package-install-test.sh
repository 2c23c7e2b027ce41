#!/usr/bin/env bash
# Installs the Debian package that package.sh made as a user would, with
# apt-get into a clean minimal root of this machine's Debian release (made by
# mmdebstrap from this machine's apt sources): once with its Recommends and
# once without. There a user compiles, verifies, lists and extracts a small
# project with ravelbox-cli, finds the man pages and the guide, and starts the
# desktop program with the project in an X server (this machine's Xvfb),
# whose toolbar must show a picture on every button; then the package is
# purged and nothing of it may be left.
# The base root is kept in /var/cache/ravelbox-ci and made again when the apt
# sources change or after a week; the packages apt fetches are kept there too.
# Each command in the root runs in a mount namespace of its own, so the
# mounts it needs go with it. Needs root (or sudo).
# Usage: package-install-test.sh [PACKAGE.deb]; without it, the one package.sh made.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exec sudo "$(realpath "$0")" "$@"
deb="${1:+$(realpath "$1")}"
cd "$(dirname "$0")/.."
source scripts/setup.sh

version="$RAVELBOX_VERSION"
deb="${deb:-$PWD/build-package/ravelbox_${version}_$(dpkg --print-architecture).deb}"
[ -f "$deb" ] || { echo "No package $deb: make it with ./package.sh" >&2; exit 1; }
CACHE=/var/cache/ravelbox-ci

install_missing mmdebstrap xvfb xdotool x11-apps
fail() {
    echo "Package test ($mode): $*" >&2
    exit 1
}
mode="setup"

# The base: Debian's minimal system of this release from the same sources.
suite="$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)"
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] && sources+=("$file")
done
base="$CACHE/$suite-minbase-$(cat "${sources[@]}" | sha256sum | cut -c1-16).tar"
if [ ! -f "$base" ] || [ -n "$(find "$base" -mtime +6)" ]; then
    rm -rf "$CACHE"
    mkdir -p "$CACHE"
    mmdebstrap --quiet --variant=minbase --format=tar "$suite" "$CACHE/new.tar" "${sources[@]}"
    mv "$CACHE/new.tar" "$base"
fi
mkdir -p "$CACHE/archives"

source scripts/xvfb-session.sh
root=""
# Ends every process still running in the root (the desktop program), by its id.
end_root_processes() {
    local pids
    # find fails on the processes that end while it looks.
    pids="$(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$root" -printf '%h\n' 2>/dev/null |
        sed 's|^/proc/||' || true)"
    # shellcheck disable=SC2086 # one id a word
    [ -z "$pids" ] || kill $pids 2>/dev/null || true
    if [ -n "${app:-}" ]; then
        wait "$app" 2>/dev/null || true
        app=""
    fi
}
remove_root() {
    [ -n "$root" ] || return 0
    end_root_processes
    # Mounts live only in the commands' own namespaces; never remove through one.
    if grep -q " $root/" /proc/self/mountinfo; then
        echo "Package test: $root still has mounts; left in place" >&2
    else
        rm -rf "$root"
    fi
    root=""
}
# Whatever fails on the way, the X server and the scratch folder go too.
trap 'set +e; remove_root; cleanup' EXIT

# Runs a command in the root, with /proc, /dev, apt's package cache and the
# X server's socket mounted in a namespace that ends with it.
in_root() {
    unshare --mount --propagation private -- sh -ec '
        root="$1" cache="$2"
        shift 2
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount --bind "$cache" "$root/var/cache/apt/archives"
        mkdir -p "$root/tmp/.X11-unix"
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        exec chroot "$root" "$@"' sh "$root" "$CACHE/archives" "$@"
}
# The same as the user ann, with a user's environment.
as_user() {
    in_root setpriv --reuid ann --regid ann --init-groups \
        env -i HOME=/home/ann PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" "$@"
}

# $1: with or without Recommends.
try_package() {
    mode="$1"
    local recommends=()
    [ "$mode" = "without Recommends" ] && recommends=(--no-install-recommends)
    local started=$SECONDS
    root="$(mktemp -d /var/tmp/ravelbox-root.XXXXXX)"
    tar -xf "$base" -C "$root"
    # apt fetches through this machine's resolver.
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    cp "$deb" "$root/tmp/ravelbox.deb"
    in_root useradd --create-home ann
    in_root apt-get update -qq
    if ! in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${recommends[@]}" /tmp/ravelbox.deb \
        >"$work/apt.log" 2>&1; then
        cat "$work/apt.log" >&2
        fail "apt-get install ./ravelbox.deb failed"
    fi
    in_root dpkg-query -L ravelbox >"$work/files"

    # The user's small project, compiled, checked, listed and given back.
    as_user sh -ec '
        [ "$(ravelbox-cli --version)" = "ravelbox-cli $1" ]
        mkdir ~/game && cd ~/game
        printf one >a.txt
        printf two >b.txt
        printf "title x\r\n" >s.dsc
        printf "%s\r\n" "$PWD/r.dsr" 1 "$PWD/s.dsc" "$PWD/a.txt" "$PWD/b.txt" >p.rsc
        ravelbox-cli compile p.rsc >/dev/null
        [ "$(cat r.dsr)" = onetwo ]
        grep -q "^  %%b_txt = %%rscfile|3" s.dsc
        [ "$(ravelbox-cli verify p.rsc)" = "up to date" ]
        [ "$(ravelbox-cli list p.rsc | cut -f1,2 | tr "\t\n" ", ")" = "0,3 3,3 " ]
        ravelbox-cli extract p.rsc back >/dev/null
        cmp back/a.txt a.txt && cmp back/b.txt b.txt
        # The lock folder the man page names.
        [ -d ~/.cache/ravelbox ]' sh "$version" || fail "ravelbox-cli does not work for a user"
    [ -f "$root/usr/share/man/man1/ravelbox-cli.1.gz" ] && [ -f "$root/usr/share/man/man1/ravelbox.1.gz" ] ||
        fail "a man page is missing"
    zcat "$root/usr/share/man/man1/ravelbox-cli.1.gz" | grep -q '^\.B ravelbox-cli extract' ||
        fail "the man page of ravelbox-cli does not tell of extract"
    # F1's guide, where the desktop program looks for it from its own folder.
    grep -q 'Generated by Ravelbox - do not modify' "$root/usr/bin/../share/ravelbox/guide.html" ||
        fail "the guide is missing"

    # The desktop program with the project: every toolbar button has its picture.
    as_user ravelbox /home/ann/game/p.rsc >"$work/ravelbox.log" 2>&1 &
    app=$!
    local main
    main="$(timeout 60 xdotool search --sync --onlyvisible --name '^Ravelbox - p\.rsc$' 2>/dev/null | head -1)" ||
        true
    [ -n "$main" ] || { cat "$work/ravelbox.log" >&2; fail "the desktop program shows no window"; }
    local picture
    picture="$(dirname "$deb")/window-${mode// /-}.xwd"
    if ! wait_for_toolbar_pictures "$main" "$picture"; then
        cat "$work/ravelbox.log" >&2
        fail "the toolbar's buttons show no pictures (the window: $picture)"
    fi
    end_root_processes

    # Purged, nothing of the package is left.
    in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ravelbox >/dev/null
    local status
    status="$(in_root dpkg-query -W -f='${db:Status-Status}' ravelbox 2>/dev/null || true)"
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "after the purge ravelbox is $status"
    local path left=0
    while read -r path; do
        # Folders the system shares with other packages stay.
        if [ -e "$root$path" ] && ! [ -d "$root$path" ]; then
            echo "left behind: $path" >&2
            left=1
        fi
    done <"$work/files"
    for path in /usr/share/doc/ravelbox /usr/share/ravelbox; do
        [ ! -d "$root$path" ] || { echo "left behind: $path" >&2; left=1; }
    done
    [ $left -eq 0 ] || fail "the purge left files behind"
    remove_root
    echo "The package installs $mode in a clean $suite, works and is purged without a trace ($((SECONDS - started)) s)"
}

try_package "with Recommends"
try_package "without Recommends"
