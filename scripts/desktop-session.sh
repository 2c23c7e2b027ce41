#!/usr/bin/env bash
# Starts the desktop program in a real X server (Xvfb) with a sample project
# on its command line, checks the title, compiles with F9, presses OK, changes
# a file behind the program's back and sees the status bar change when the
# window is active again, adds a 600 MiB file through Insert and its dialog
# (the title gains the unsaved mark) and takes it back with Ctrl+Z, and quits
# through File, Exit; then starts it again with a project whose resource
# cannot be created, answers the error box with Enter and closes the progress
# window with Enter, and reopens the first project from File > Recent
# Projects with Ctrl+2; types a resource's path into the Resource field and
# takes it with Enter, then saves it. Last, two long paths show their files'
# names in their rows. With --screenshots DIR it also saves pictures of the
# main window (the long paths cut in the middle, the status bar's warning
# first), of the progress window in the middle of a compile of 1.86 GB (its
# numbers showing) and of the status bar with a marked row.
# Usage: desktop-session.sh PATH/TO/ravelbox [--screenshots DIR]
# Exits 77 (skipped) when Xvfb, xdotool or xwd is missing.
set -euo pipefail

program="$(realpath "$1")"
shots=""
[ "${2:-}" = "--screenshots" ] && shots="$(realpath -m "$3")" && mkdir -p "$shots"
for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# Pictures for the README need ImageMagick's import and xwininfo as well, and
# strace to take one mid-run.
if [ -n "$shots" ]; then
    source "$(dirname "$0")/setup.sh"
    install_missing imagemagick x11-utils strace
fi

source "$(dirname "$0")/xvfb-session.sh"
# Waits up to 60 s for a visible window whose title matches $1 and prints its
# id; else says "FAIL: $2", which ends the script (set -e).
window() {
    local id
    id="$(timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1)" || true
    if [ -z "$id" ]; then
        echo "FAIL: $2; the windows shown:" >&2
        for shown in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            echo "  '$(xdotool getwindowname "$shown")'" >&2
        done
        return 1
    fi
    echo "$id"
}
# Starts the program on project $1 (its process id in $app), run by the
# command after it if any, and waits for its main window, titled by the
# project's name ($main).
start_program() {
    "${@:2}" "$program" "$1" &
    app=$!
    local name
    name="$(basename "$1")"
    main="$(window "^Ravelbox - ${name//./\\.}\$" "no window titled 'Ravelbox - $name'")"
}
# Gives window $1 the focus.
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }
# The program's settings (recent projects, window place) go here, not to the user's.
export XDG_CONFIG_HOME="$work/config"
# A window manager gives the focus as a desktop does.
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm=$!
    # Ready once it tells the desktops: a window mapped while it starts may
    # never be shown.
    for _ in $(seq 100); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
elif command -v twm >/dev/null; then
    twm >/dev/null 2>&1 &
    wm=$!
fi

# A small game: two pictures and a sound, and a script with a line of its own.
mkdir -p "$work/game/pics" "$work/game/sounds"
head -c 1078 /dev/urandom >"$work/game/pics/Logo.BMP"
head -c 2212 /dev/urandom >"$work/game/sounds/click.wav"
head -c 1078 /dev/urandom >"$work/game/pics/logo.bmp"
printf 'title My game\r\n' >"$work/game/game.dsc"
printf '%s\r\n' "$work/game/data.dsr" 1 "$work/game/game.dsc" "$work/game/pics/Logo.BMP" \
    "$work/game/sounds/click.wav" "$work/game/pics/logo.bmp" >"$work/game/game.rsc"

cd "$work/game"
start_program "$work/game/game.rsc"
echo "window titled: $(xdotool getwindowname "$main")"
sleep 1

focus "$main"
xdotool key --window "$main" F9
compiler="$(window '^Compiler$' "F9 showed no progress window")"
for _ in $(seq 50); do grep -q 'rscfile|2156' "$work/game/game.dsc" 2>/dev/null && break; sleep 0.1; done
grep -q '  %%logo_bmp1 = %%rscfile|3290' "$work/game/game.dsc" || { echo "FAIL: the script was not updated"; exit 1; }
[ "$(stat -c %s "$work/game/data.dsr")" = 4368 ] || { echo "FAIL: the resource file has the wrong size"; exit 1; }
echo "compiled: data.dsr is 4368 bytes, game.dsc holds the generated block"

# OK has the focus once the run is over; the status bar then tells the check.
before_ok=$(status_bar "$main")
focus "$compiler"
xdotool key --window "$compiler" Return
sleep 0.5
focus "$main"
status_bar_changes "$main" "$before_ok" || { echo "FAIL: the status bar did not change after the compile"; exit 1; }
sleep 1
up_to_date=$(status_bar "$main")

# A picture edited while the program is in the background (here: behind its
# About window): the status bar and the row's mark change once it is active again.
xdotool key --window "$main" alt+h
sleep 0.5
xdotool key a
window '^About' "Help, About showed no window" >/dev/null
head -c 1078 /dev/urandom >"$work/game/pics/Logo.BMP"
xdotool key Escape
sleep 0.5
focus "$main"
status_bar_changes "$main" "$up_to_date" || { echo "FAIL: the status bar did not show the changed file"; exit 1; }
echo "status bar: changed after the compile and again after a file changed"
sleep 1
[ -n "$shots" ] && window_picture "$main" "$shots/status-bar.png"

# A file of 629,145,600 bytes (sparse) added through Insert and the Add Files
# dialog: its nine digits and its variable are in view; the title is marked
# unsaved until Ctrl+Z takes the file back.
truncate -s 629145600 "$work/game/intro.avi"
xdotool key --window "$main" Insert
window '^Add Files$' "Insert showed no Add Files dialog" >/dev/null
sleep 0.5
xdotool type --delay 20 "$work/game/intro.avi"
# The first Return may only take the name the completer offers.
for _ in 1 2 3; do
    xdotool search --onlyvisible --name '^Add Files$' >/dev/null || break
    xdotool key Return
    sleep 0.5
done
window '^Ravelbox - game\.rsc\*$' "no unsaved mark after adding a file" >/dev/null
echo "added a 600 MiB file: the title shows the unsaved mark"
focus "$main"
xdotool key --window "$main" ctrl+z
window '^Ravelbox - game\.rsc$' "Ctrl+Z did not take the file back to the saved project" >/dev/null
echo "Ctrl+Z: back to the saved project, the mark gone"

# File, Exit.
xdotool key --window "$main" alt+f
sleep 0.5
xdotool key x
quits() {
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app" 2>/dev/null; then echo "FAIL: $1 did not quit"; exit 1; fi
    wait "$app" && status=0 || status=$?
    app=""
    [ "$status" = 0 ] || { echo "FAIL: exit status $status"; exit 1; }
}
quits "File, Exit"
echo "quit through File, Exit"

# Started again with a project whose resource folder does not exist: F9 fails,
# Enter answers the error box, and the progress window has the focus again,
# so that Enter reaches its OK and the main window takes commands again.
grep -q "game.rsc" "$XDG_CONFIG_HOME/Ravelbox/Ravelbox.conf" || { echo "FAIL: no recent project kept"; exit 1; }
printf '%s\r\n' "$work/no-such-folder/data.dsr" 0 "" "$work/game/sounds/click.wav" >"$work/broken.rsc"
start_program "$work/broken.rsc"
sleep 0.5
focus "$main"
xdotool key --window "$main" F9
window '^Ravelbox$' "the failed compile showed no error box" >/dev/null
sleep 0.5
xdotool key Return
sleep 0.5
compiler="$(xdotool search --onlyvisible --name '^Compiler$' | head -1)"
[ -n "$compiler" ] || { echo "FAIL: the progress window went with the error box"; exit 1; }
[ "$(xdotool getactivewindow)" = "$compiler" ] || { echo "FAIL: the progress window lost the focus after the error box"; exit 1; }
xdotool key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Compiler$' >/dev/null || break; sleep 0.1; done
xdotool search --onlyvisible --name '^Compiler$' >/dev/null && { echo "FAIL: Enter did not close the progress window"; exit 1; }
echo "failed compile: Enter on the error box, Enter on OK, the main window back"
sleep 0.5
focus "$main"
xdotool key --window "$main" ctrl+2
main="$(window '^Ravelbox - game\.rsc$' "Ctrl+2 did not open the recent project")"
echo "reopened through File, Recent Projects (Ctrl+2, below the project opened last)"
sleep 0.5
focus "$main"
xdotool key ctrl+q
quits "Ctrl+Q"
echo "quit with Ctrl+Q"

# View > Preview (F3) of a picture: a 160 x 100 BMP of colour bands, its row
# chosen with Ctrl+A (select all: the one row).
{
    printf 'BM'
    le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
    printf "$(le32 $((54 + 160 * 100 * 3)))$(le32 0)$(le32 54)$(le32 40)$(le32 160)$(le32 100)"
    printf '\x01\x00\x18\x00'
    printf "$(le32 0)$(le32 $((160 * 100 * 3)))$(le32 2835)$(le32 2835)$(le32 0)$(le32 0)"
    LC_ALL=C awk 'BEGIN { for (y = 0; y < 100; y++) for (x = 0; x < 160; x++)
        printf "%c%c%c", 40 + x, 200 - y, (x < 80) == (y < 50) ? 220 : 60 }'
} >"$work/game/pics/title.bmp"
printf '%s\r\n' "$work/game/pictures.dsr" 0 "" "$work/game/pics/title.bmp" >"$work/game/pictures.rsc"
start_program "$work/game/pictures.rsc"
sleep 0.5
focus "$main"
xdotool key --window "$main" ctrl+a
xdotool key --window "$main" F3
sleep 1
[ -n "$shots" ] && window_picture "$main" "$shots/preview.png"
xdotool key --window "$main" F3
xdotool key ctrl+q
quits "Ctrl+Q after the preview"
echo "previewed a picture with F3"

# Alt+R reaches the Resource field; a path typed there is taken on Enter (the
# title gains the unsaved mark) and Ctrl+S writes it into the project file.
typed_resource_path() {
    printf '%s\r\n' "$work/game/old.dsr" 0 "" "$work/game/sounds/click.wav" >"$work/game/typed.rsc"
    start_program "$work/game/typed.rsc"
    sleep 0.5
    focus "$main"
    xdotool key --window "$main" alt+r
    xdotool key ctrl+a
    xdotool type --delay 20 "$work/game/typed.dsr"
    xdotool key Return
    window '^Ravelbox - typed\.rsc\*$' "Enter in the Resource field did not take the typed path" >/dev/null
    xdotool key ctrl+s
    window '^Ravelbox - typed\.rsc$' "Ctrl+S did not save the typed path" >/dev/null
    [ "$(head -1 "$work/game/typed.rsc" | tr -d '\r')" = "$work/game/typed.dsr" ] ||
        { echo "FAIL: the project file does not name the typed resource"; exit 1; }
    xdotool key ctrl+q
    quits "Ctrl+Q after a typed path"
    echo "typed a resource's path into its field: taken on Enter and saved"
}
typed_resource_path

# With --screenshots: the Compiler window's picture in the middle of a compile
# of 1.86 GB, its numbers showing (the screen reader session reads them).
picture_mid_run() {
    local parts
    mapfile -t parts < <(big_files "$work/large")
    printf '%s\r\n' "$work/large/big.dsr" 0 "" "${parts[@]}" >"$work/large/big.rsc"
    start_program "$work/large/big.rsc" "${SLOW_COPIES[@]}"
    focus "$main"
    xdotool key --window "$main" F9
    compiler="$(window '^Compiler$' "F9 showed no progress window")"
    # The time left shows a second in, once a few percent are done.
    sleep 3
    window_picture "$compiler" "$shots/progress-window.png"
    for _ in $(seq 600); do [ -f "$work/large/big.dsr" ] && break; sleep 0.1; done
    [ "$(stat -c %s "$work/large/big.dsr")" = 1860623035 ] || { echo "FAIL: the big compile did not end"; exit 1; }
    rm "$work/large/big.dsr"
    sleep 1
    focus "$compiler"
    xdotool key --window "$compiler" Return
    focus "$main"
    xdotool key ctrl+q
    quits "Ctrl+Q after the big compile"
    echo "pictured the Compiler window in the middle of a compile of 1.86 GB"
}
[ -z "$shots" ] || ! room_for_big_run "$work" || picture_mid_run

# The long paths' project keeps its resource in a folder of its own, away from
# its script: the status bar says so first. Its picture is the main window's.
mkdir -p "$work/game/build"
printf 'title Long paths\r\n' >"$work/game/long.dsc"
open_long_paths() {
    printf '%s\r\n' "$work/game/build/long.dsr" 1 "$work/game/long.dsc" "$@" >"$work/game/long.rsc"
    start_program "$work/game/long.rsc"
    focus "$main"
}
close_long_paths() {
    focus "$main"
    xdotool key ctrl+q
    quits "Ctrl+Q with the long paths"
}
long_paths_show_their_names "$work/game" open_long_paths close_long_paths "${shots:+$shots/main-window.png}" ||
    { echo "FAIL: the rows' file names are cut off"; exit 1; }
echo "long paths: the rows show their files' names"
