#!/usr/bin/env bash
# The desktop program as a screen reader sees it: a private X server, a D-Bus
# session and an accessibility bus of its own, and the program read through
# AT-SPI by tests/qt/screen_reader_check.py, also while it compiles a project
# of 1.86 GB (files with holes, so the disk holds only what the run writes).
# Usage: screen-reader-session.sh PATH/TO/ravelbox
# Exits 77 (skipped) when Xvfb, xdotool, strace, the accessibility bus or pyatspi is missing.
set -euo pipefail

program="$(realpath "$1")"
check="$(realpath "$(dirname "$0")/../tests/qt/screen_reader_check.py")"
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xdotool strace dbus-run-session "$launcher"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: pyatspi is not installed"; exit 77; }

# A D-Bus session of its own, gone with the script.
if [ -z "${RAVELBOX_OWN_BUS:-}" ]; then
    RAVELBOX_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

source "$(dirname "$0")/xvfb-session.sh"
export XDG_CONFIG_HOME="$work/config"
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
fi
"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill "$bus" 2>/dev/null || true; cleanup' EXIT

mkdir -p "$work/game"
head -c 1078 /dev/urandom >"$work/game/logo.bmp"
head -c 2212 /dev/urandom >"$work/game/click.wav"
printf 'title My game\r\n' >"$work/game/game.dsc"
printf '%s\r\n' "$work/game/data.dsr" 1 "$work/game/game.dsc" "$work/game/logo.bmp" "$work/game/click.wav" \
    >"$work/game/game.rsc"
# A project over the resource's limit, and one just under it.
mapfile -t huge < <(too_big_files "$work/big")
printf '%s\r\n' "$work/big/too-big.dsr" 0 "" "${huge[@]}" >"$work/big/too-big.rsc"
big="-"  # "-": no room for it, the big run is left out
if room_for_big_run "$work"; then
    mapfile -t parts < <(big_files "$work/big")
    printf 'title Big game\r\n' >"$work/big/big.dsc"
    printf '%s\r\n' "$work/big/big.dsr" 1 "$work/big/big.dsc" "${parts[@]}" >"$work/big/big.rsc"
    big="$work/big/big.rsc"
fi
cd "$work/game"
/usr/bin/python3 "$check" "$program" "$work/game/game.rsc" "$work/game/logo.bmp" "$work/big/too-big.rsc" \
    "$big" "${SLOW_COPIES[@]}"
