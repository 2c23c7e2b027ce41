#!/usr/bin/env bash
# Starts the desktop program in a real X server (Xvfb) with a sample project
# on its command line, checks the title, compiles with F9, presses OK and quits
# through File, Exit. With --screenshots DIR it also saves pictures of the
# main window and of the progress window after the compile.
# Usage: desktop-session.sh PATH/TO/ravelbox [--screenshots DIR]
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

program="$(realpath "$1")"
shots=""
[ "${2:-}" = "--screenshots" ] && shots="$(realpath -m "$3")"
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
command -v twm >/dev/null && { twm >/dev/null 2>&1 & }

# A small game: two pictures and a sound, and a script with a line of its own.
mkdir -p "$work/game/pics" "$work/game/sounds"
head -c 1078 /dev/urandom >"$work/game/pics/Logo.BMP"
head -c 2212 /dev/urandom >"$work/game/sounds/click.wav"
head -c 1078 /dev/urandom >"$work/game/pics/logo.bmp"
printf 'title My game\r\n' >"$work/game/game.dsc"
printf '%s\r\n' "$work/game/data.dsr" 1 "$work/game/game.dsc" "$work/game/pics/Logo.BMP" \
    "$work/game/sounds/click.wav" "$work/game/pics/logo.bmp" >"$work/game/game.rsc"

cd "$work/game"
"$program" "$work/game/game.rsc" &
app=$!

main="$(timeout 20 xdotool search --sync --onlyvisible --name '^Ravelbox - game\.rsc$' | head -1)"
[ -n "$main" ] || { echo "FAIL: no window titled 'Ravelbox - game.rsc'"; exit 1; }
echo "window titled: $(xdotool getwindowname "$main")"
sleep 1
[ -n "$shots" ] && mkdir -p "$shots" && import -window root -crop "$(xwininfo -id "$main" -frame | awk '/Width/{w=$2}/Height/{h=$2}/Absolute upper-left X/{x=$4}/Absolute upper-left Y/{y=$4}END{print w"x"h"+"x"+"y}')" "$shots/main-window.png"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key --window "$main" F9
compiler="$(timeout 20 xdotool search --sync --onlyvisible --name '^Compiler$' | head -1)"
[ -n "$compiler" ] || { echo "FAIL: F9 showed no progress window"; exit 1; }
for _ in $(seq 50); do grep -q 'rscfile|2156' "$work/game/game.dsc" 2>/dev/null && break; sleep 0.1; done
grep -q '  %%logo_bmp1 = %%rscfile|3290' "$work/game/game.dsc" || { echo "FAIL: the script was not updated"; exit 1; }
[ "$(stat -c %s "$work/game/data.dsr")" = 4368 ] || { echo "FAIL: the resource file has the wrong size"; exit 1; }
echo "compiled: data.dsr is 4368 bytes, game.dsc holds the generated block"
sleep 1
[ -n "$shots" ] && import -window root -crop "$(xwininfo -id "$compiler" -frame | awk '/Width/{w=$2}/Height/{h=$2}/Absolute upper-left X/{x=$4}/Absolute upper-left Y/{y=$4}END{print w"x"h"+"x"+"y}')" "$shots/progress-window.png"

# OK has the focus once the run is over; then File, Exit.
xdotool windowactivate --sync "$compiler" 2>/dev/null || xdotool windowfocus --sync "$compiler"
xdotool key --window "$compiler" Return
sleep 0.5
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key --window "$main" alt+f
sleep 0.5
xdotool key x
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: File, Exit did not quit"; exit 1; fi
wait "$app" && status=0 || status=$?
app=""
[ "$status" = 0 ] || { echo "FAIL: exit status $status"; exit 1; }
echo "quit through File, Exit"
