#!/usr/bin/env bash
# Tests the Windows installer under Wine in a fresh prefix of its own:
# usage: wine-msi-test.sh RAVELBOX.msi OLDER.msi REBUILT.msi VERSION. The older
# package is installed first and replaced by the upgrade, which a rebuilt
# package of the same version (another product code) replaces in its turn,
# leaving one product; each time the installed programs
# with the guide and texts beside them, the Start menu shortcut, the .rsc
# association and the Apps entry are checked, the installed ravelbox.exe
# opens a project in an X server (Xvfb) with a picture on every toolbar
# button, and uninstalling must leave nothing of them but the user's
# settings. The same once per-machine (ALLUSERS=1).
set -euo pipefail
msi="$(realpath "$1")" older="$(realpath "$2")" rebuilt="$(realpath "$3")" version="$4"

export WINEPREFIX="$PWD/build-windows/wine-msi" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset LC_ALL
rm -rf "$WINEPREFIX"
# The Wine server keeps the X display it starts with.
source "$(dirname "$0")/xvfb-session.sh"
wineboot --init >/dev/null 2>&1
trap 'wineserver --kill 2>/dev/null || true; cleanup' EXIT

fail() {
    echo "MSI test: $*" >&2
    exit 1
}
# A Windows command's output without its CR.
win() { wine "$@" 2>/dev/null | tr -d '\r'; }
msiexec() {
    local status=0
    wine msiexec "$@" /qn >/dev/null 2>&1 || status=$?
    [ $status -eq 0 ] || fail "msiexec $* exited $status"
}
# The default value of a registry key, or nothing when the key is missing.
registry_default() { win reg query "$1" /ve | sed -n 's/^ *(Default) *REG_SZ *//p'; }
registry_has() { wine reg query "$1" >/dev/null 2>&1; }
unix_path() { winepath -u "$1" 2>/dev/null; }
# The Apps (Add or Remove Programs) entries named Ravelbox: "version|maker" each.
apps_entries() {
    local root
    for root in HKLM HKCU; do
        win reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s |
            awk '/^HKEY/ {name=""; version=""; maker=""}
                 /^ *DisplayName /    {sub(/^ *DisplayName +REG_SZ +/, ""); name=$0}
                 /^ *DisplayVersion / {sub(/^ *DisplayVersion +REG_SZ +/, ""); version=$0}
                 /^ *Publisher /      {sub(/^ *Publisher +REG_SZ +/, ""); maker=$0}
                 /^$/ && name == "Ravelbox" {print version "|" maker; name=""}
                 END {if (name == "Ravelbox") print version "|" maker}'
    done
}

# $1: per-user or per-machine; the rest: msiexec's extra arguments.
check_installed() {
    local scope="$1" folder classes
    if [ "$scope" = per-user ]; then
        folder="$(win cmd /c echo %LOCALAPPDATA%)\\Programs\\Ravelbox"
        classes='HKCU\Software\Classes'
    else
        folder="$(win cmd /c echo %ProgramFiles%)\\Ravelbox"
        classes='HKLM\Software\Classes'
    fi
    installed="$(unix_path "$folder")"
    local file
    for file in ravelbox.exe ravelbox-cli.exe guide.html README.txt LICENSE.txt; do
        [ -f "$installed/$file" ] || fail "$scope: $folder\\$file is missing"
    done
    # The texts a user opens in Notepad: CR LF on every line.
    for file in README.txt LICENSE.txt; do
        ! grep -qv $'\r$' "$installed/$file" || fail "$scope: $folder\\$file has a line without CR LF"
    done
    # Wine under load now and then starts a program that prints nothing (once in
    # many runs, and the next start answers): a second start tells that from a
    # program that does not answer.
    local answer
    answer="$(win "$folder\\ravelbox-cli.exe" --version)" || true
    [ "$answer" = "ravelbox-cli $version" ] || answer="$(win "$folder\\ravelbox-cli.exe" --version)" || true
    [ "$answer" = "ravelbox-cli $version" ] ||
        fail "$scope: the installed ravelbox-cli.exe does not answer --version (it said: $answer)"
    shortcut="$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Ravelbox.lnk' | head -n 1)"
    [ -n "$shortcut" ] || fail "$scope: no Start menu shortcut"
    [ "$(registry_default "$classes\\.rsc")" = Ravelbox.Project ] || fail "$scope: .rsc is not associated"
    [ "$(registry_default "$classes\\Ravelbox.Project\\shell\\open\\command")" = "\"$folder\\ravelbox.exe\" \"%1\"" ] ||
        fail "$scope: .rsc does not open in ravelbox.exe"
    [ "$(registry_default "$classes\\Ravelbox.Project\\DefaultIcon")" = "\"$folder\\ravelbox.exe\",0" ] ||
        fail "$scope: .rsc has not the program's icon"
    [ "$(apps_entries)" = "$version|The Ravelbox developers" ] ||
        fail "$scope: Apps lists $(apps_entries | tr '\n' ' ') instead of one Ravelbox $version"
    uninstall_classes="$classes"
    check_pictures "$scope" "$folder\\ravelbox.exe"
}

# $1: per-user or per-machine; $2: the installed ravelbox.exe, which must
# show the project on its command line with every toolbar button's picture.
check_pictures() {
    local scope="$1" main picture
    mkdir -p "$work/game"
    printf 'one' >"$work/game/a.txt"
    printf '%s\r\n' "$work/game/r.dsr" 1 "$work/game/s.dsc" "$work/game/a.txt" >"$work/game/p.rsc"
    wine "$2" "$(winepath -w "$work/game/p.rsc" 2>/dev/null)" >/dev/null 2>&1 &
    app=$!
    # Wine's first start of an installed program is slow on a busy machine.
    main="$(timeout 180 xdotool search --sync --onlyvisible --name '^Ravelbox - p\.rsc$' 2>/dev/null | head -1)" ||
        true
    [ -n "$main" ] || fail "$scope: the installed ravelbox.exe shows no window"
    picture="$(dirname "$msi")/window-$scope.xwd"
    wait_for_toolbar_pictures "$main" "$picture" ||
        fail "$scope: the toolbar's buttons show no pictures (the window: $picture)"
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=""
}

check_removed() {
    local scope="$1"
    [ ! -e "$installed" ] || fail "$scope: $installed is left after uninstall"
    [ ! -e "$shortcut" ] || fail "$scope: the Start menu shortcut is left after uninstall"
    ! registry_has "$uninstall_classes\\.rsc" || fail "$scope: the .rsc association is left"
    ! registry_has "$uninstall_classes\\Ravelbox.Project" || fail "$scope: Ravelbox.Project is left"
    [ -z "$(apps_entries)" ] || fail "$scope: Apps still lists Ravelbox"
    return 0
}

# Per-user, the default: an older version replaced by the upgrade, and the
# upgrade by a new build of the same version: each time one Ravelbox in Apps.
msiexec /i "$older"
msiexec /i "$msi"
check_installed per-user
msiexec /i "$rebuilt"
check_installed per-user
# The user's settings, as the program writes them, stay.
wine reg add 'HKCU\Software\Ravelbox' /v recent-projects/1 /d 'C:\game.rsc' /f >/dev/null 2>&1
msiexec /x "$rebuilt"
check_removed per-user
registry_has 'HKCU\Software\Ravelbox' ||
    fail "uninstall removed the user's settings"

# Per-machine when asked for.
msiexec /i "$msi" ALLUSERS=1
check_installed per-machine
msiexec /x "$msi" ALLUSERS=1
check_removed per-machine
echo "The installer installs, upgrades (a rebuild of the same version too) and uninstalls under Wine, per user and per machine"
