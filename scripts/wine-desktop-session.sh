#!/usr/bin/env bash
# Drives the Windows desktop program under Wine in a real X server (Xvfb), as
# a person would with the keyboard and the mouse: --version and an unknown
# option; then a sample project on its command line, the title, F9 compiles
# (resource and script checked), OK and the status bar tells the check, About
# and its OK, a row dragged with the mouse to the top, Project > Add Folder...
# adds a folder's files, a change marks the title unsaved, Ctrl+Z takes it back
# and Ctrl+Y makes it again (each checked by saving), then File > Exit asks
# "Confirm", Escape keeps the program, Ctrl+S saves (the new order and files
# checked), File > Exit quits; then a missing project on the command line shows
# the error box, and Ctrl+1 opens the project of the first run from File >
# Recent Projects; then a resource's path typed into its field and taken with
# Enter, then saved; then Escape cancels a long compile, leaving no resource;
# then a compile that cannot create its resource: Enter on the error box, and
# Enter again reaches the Compiler window's OK; then a project of 3 GB is
# refused at once, and one of 1.86 GB is compiled and extracted again, the
# Compiler window's numbers read back while each runs (the picture of the
# Compiler window is taken then); then two long paths show their
# files' names in their rows. Last, the face's
# in-process tests (win32_tests.exe beside the program, when built) run on the
# same display, and the ones of the list's columns once more at 200 %. With
# --screenshots DIR it also saves pictures of the three windows (needs
# ImageMagick's import).
# Usage: wine-desktop-session.sh PATH/TO/ravelbox.exe [--screenshots DIR]
# Runs in the Wine prefix that WINEPREFIX names. Exits 77 (skipped) when Xvfb,
# xdotool or Wine is missing.
set -euo pipefail

program="$(realpath "$1")"
scripts="$(realpath "$(dirname "$0")")"
shots=""
[ "${2:-}" = "--screenshots" ] && shots="$(realpath -m "$3")"
for tool in Xvfb xdotool xwd wine; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/setup.sh"
source "$(dirname "$0")/xvfb-session.sh"
fail() {
    echo "FAIL: $*"
    [ -s "$work/wine.log" ] && sed 's/^/  wine: /' "$work/wine.log" | grep -v -e fixme -e 'wine32 is missing' | tail -20
    exit 1
}

# Wine shows the root of the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Waits up to 30 s for a visible window titled exactly $1; prints its id.
window() {
    local id
    id="$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -1)" || true
    [ -n "$id" ] || fail "no window titled '$1'"
    echo "$id"
}
# Waits up to 30 s until no visible window is titled exactly $1.
gone() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window '$1' did not close"
}
# Gives the window the keyboard and types the keys.
keys() {
    local id="$1"
    shift
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --delay 100 "$@"
}
shot() {
    [ -n "$shots" ] || return 0
    mkdir -p "$shots"
    sleep 1
    window_picture "$1" "$shots/$2"
}
# OK of the Compiler window ($compiler) has the focus once the run is over
# (Enter before that does nothing): presses Enter until the window is gone.
ok_when_over() {
    for _ in $(seq 30); do
        keys "$compiler" Return
        xdotool search --onlyvisible --name '^Compiler$' >/dev/null 2>&1 || break
        sleep 1
    done
    gone Compiler
}
# Writes the project file $1 from the lines after it, starts the program with
# it and waits for its main window ($main).
start_project() {
    local file="$1"
    shift
    printf '%s\r\n' "$@" >"$file"
    wine "$program" "$(windows_path "$file")" >"$work/wine.log" 2>&1 &
    app=$!
    main="$(window "Ravelbox - $(basename "$file" .rsc)\\.rsc")"
}
# Waits up to 30 s for the program to end; fails unless it ends with status 0.
ends() {
    for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "$1 did not quit"
    local status=0
    wait "$app" || status=$?
    app=""
    [ "$status" = 0 ] || fail "exit status $status after $1"
}

# The settings of an earlier session would change the titles (a recent
# project of the same name shows its folder) and the window's place.
wine reg delete 'HKCU\Software\Ravelbox' /f >/dev/null 2>&1 || true

# Options answer on standard output and end the program at once.
[ "$(wine "$program" --version 2>/dev/null | tr -d '\r')" = "Ravelbox $RAVELBOX_VERSION" ] ||
    fail "--version did not answer with the version"
status=0
wine "$program" --no-such-option >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "an unknown option ended with status $status, not 2"
echo "--version answered, an unknown option is a usage error"

# A small game: two pictures and a sound, and a script with a line of its own.
game="$work/game"
mkdir -p "$game/pics" "$game/sounds"
head -c 1078 /dev/urandom >"$game/pics/Logo.BMP"
head -c 2212 /dev/urandom >"$game/sounds/click.wav"
head -c 1078 /dev/urandom >"$game/pics/logo.bmp"
printf 'title My game\r\n' >"$game/game.dsc"
printf '%s\r\n' "$(windows_path "$game/data.dsr")" 1 "$(windows_path "$game/game.dsc")" \
    "$(windows_path "$game/pics/Logo.BMP")" "$(windows_path "$game/sounds/click.wav")" \
    "$(windows_path "$game/pics/logo.bmp")" >"$game/game.rsc"

cd "$game"
wine "$program" "$(windows_path "$game/game.rsc")" >"$work/wine.log" 2>&1 &
app=$!

main="$(window 'Ravelbox - game\.rsc')"
echo "window titled: $(xdotool getwindowname "$main")"
# The status bar tells the files and that there is no resource yet; after
# the compile, that it is up to date.
sleep 1
before_compile=$(status_bar "$main")

keys "$main" F9
compiler="$(window Compiler)"
for _ in $(seq 300); do grep -q 'rscfile|3290' "$game/game.dsc" 2>/dev/null && break; sleep 0.1; done
grep -q '  %%logo_bmp1 = %%rscfile|3290' "$game/game.dsc" || fail "F9 did not update the script"
[ "$(stat -c %s "$game/data.dsr")" = 4368 ] || fail "the resource file has the wrong size"
echo "F9 compiled: data.dsr is 4368 bytes, game.dsc holds the generated block"

ok_when_over
echo "OK returned to the main window"
status_bar_changes "$main" "$before_compile" || fail "the status bar did not change after the compile"
echo "the status bar changed after the compile"

keys "$main" alt+h a
about="$(window 'About Ravelbox')"
shot "$about" about-window.png
keys "$about" Return
gone 'About Ravelbox'
echo "Help > About showed the About window, OK closed it"

# The second row, click.wav, dragged above the first. The rows' places are
# those of the list in this Wine's default font, in the window's client area.
xdotool mousemove --window "$main" 100 112 mousedown 1 sleep 0.2 mousemove --window "$main" 100 104 sleep 0.2 \
    mousemove --window "$main" 100 88 sleep 0.2 mousemove --window "$main" 100 70 sleep 0.2 mouseup 1
echo "the second row was dragged to the top"

# Project > Add Folder... (the system's folder dialog; Wine titles it "Select
# Folder"): the folder's path typed, Enter adds its files.
mkdir -p "$game/music"
printf 'mid' >"$game/music/theme.mid"
keys "$main" alt+p o
folder_dialog="$(window 'Select Folder')"
xdotool type --delay 20 "$(windows_path "$game/music")"
keys "$folder_dialog" Return
gone 'Select Folder'
echo "Project > Add Folder... took a folder"

# A change (Alt+M unticks the mapping box) marks the title; Ctrl+Z takes it
# back and Ctrl+Y makes it again, as what Ctrl+S saves tells.
keys "$main" alt+m
window 'Ravelbox - game\.rsc\*' >/dev/null
saved_mapping() {
    for _ in $(seq 300); do [ "$(sed -n 2p "$game/game.rsc")" = "$1"$'\r' ] && return 0; sleep 0.1; done
    fail "$2"
}
keys "$main" ctrl+z ctrl+s
saved_mapping 1 "Ctrl+Z did not take the unticked mapping box back"
window 'Ravelbox - game\.rsc' >/dev/null
keys "$main" ctrl+y
window 'Ravelbox - game\.rsc\*' >/dev/null
echo "a change marked the title; Ctrl+Z took it back and Ctrl+Y made it again"

# File > Exit asks first.
keys "$main" alt+f x
confirm="$(window Confirm)"
echo "File > Exit after a change asked: $(xdotool getwindowname "$confirm")"
keys "$confirm" Escape
gone Confirm
kill -0 "$app" 2>/dev/null || fail "Escape in the Confirm box ended the program"
echo "Escape kept the program"

keys "$main" ctrl+s
saved_mapping "" "Ctrl+S did not save the change"
[ "$(sed -n '4,7p' "$game/game.rsc" | tr -d '\r' | sed 's/.*\\//' | tr '\n' ' ')" = "click.wav Logo.BMP logo.bmp theme.mid " ] ||
    fail "the saved rows are not in the dragged order with the added folder's file last: $(sed -n '4,$p' "$game/game.rsc" | tr -d '\r' | tr '\n' ' ')"
echo "Ctrl+S saved the project, its rows in the dragged order and the added folder's file last"

keys "$main" alt+f x
ends "File > Exit"
echo "File > Exit quit"
wine reg query 'HKCU\Software\Ravelbox' /v recent-projects/1 2>/dev/null | grep -q 'game\.rsc' ||
    fail "the project is not first among the recent projects"

# A picture edited between the runs: the reopened project marks its row.
head -c 1078 /dev/urandom >"$game/pics/Logo.BMP"
wine "$program" "$(windows_path "$game/missing.rsc")" >"$work/wine.log" 2>&1 &
app=$!
# The error box and the main window, which stays as it was: both titled Ravelbox.
untitled() { xdotool search --onlyvisible --name '^Ravelbox$' 2>/dev/null | wc -l; }
for _ in $(seq 300); do [ "$(untitled)" -ge 2 ] && break; sleep 0.1; done
[ "$(untitled)" -ge 2 ] || fail "a missing project showed no error box over an untitled window"
echo "a missing project showed the error box; the window stays untitled"
xdotool key Return
for _ in $(seq 300); do [ "$(untitled)" -le 1 ] && break; sleep 0.1; done
main="$(window Ravelbox)"
keys "$main" ctrl+1
main="$(window 'Ravelbox - game\.rsc')"
echo "Ctrl+1 opened the first of File > Recent Projects: $(xdotool getwindowname "$main")"
shot "$main" main-window-status.png
keys "$main" ctrl+q
ends "Ctrl+Q"

# Alt+R reaches the Resource field, selecting its text; a path typed there is
# taken on Enter (the title gains the unsaved mark) and Ctrl+S writes it into
# the project file.
typed_resource_path() {
    start_project "$game/typed.rsc" "$(windows_path "$game/old.dsr")" 0 "" "$(windows_path "$game/sounds/click.wav")"
    keys "$main" alt+r
    xdotool type --delay 50 "$(windows_path "$game/typed.dsr")"
    keys "$main" Return
    window 'Ravelbox - typed\.rsc\*' >/dev/null
    keys "$main" ctrl+s
    window 'Ravelbox - typed\.rsc' >/dev/null
    [ "$(head -1 "$game/typed.rsc" | tr -d '\r')" = "$(windows_path "$game/typed.dsr")" ] ||
        fail "the project file does not name the typed resource: $(head -1 "$game/typed.rsc")"
    keys "$main" ctrl+q
    ends "Ctrl+Q after a typed path"
    echo "typed a resource's path into its field: taken on Enter and saved"
}
typed_resource_path

# Two files of 600 MiB (holes, which take no room): long enough to compile
# that Escape, pressed as soon as the Compiler window shows, comes during the run.
big="$work/big"
mkdir -p "$big"
truncate -s 600M "$big/one.bin" "$big/two.bin"
start_project "$big/big.rsc" "$(windows_path "$big/big.dsr")" 0 "" "$(windows_path "$big/one.bin")" \
    "$(windows_path "$big/two.bin")"
keys "$main" F9
compiler="$(window Compiler)"
keys "$compiler" Escape
ok_when_over
[ "$(ls -A "$big")" = "$(printf 'big.rsc\none.bin\ntwo.bin')" ] || fail "Escape did not cancel the compile: $(ls -A "$big" | tr '\n' ' ')"
echo "Escape cancelled the compile: no resource, nothing left behind"
keys "$main" ctrl+q
ends "Ctrl+Q after the cancelled compile"

# A project whose resource folder does not exist: F9 fails; Enter answers the
# error box, after which the Compiler window has the focus again, so that
# Enter reaches its OK and the main window takes commands again.
start_project "$work/broken.rsc" "$(windows_path "$work/no-such-folder/data.dsr")" 0 "" \
    "$(windows_path "$game/sounds/click.wav")"
keys "$main" F9
box="$(window Ravelbox)"
keys "$box" Return
gone Ravelbox
window Compiler >/dev/null
# Enter, sent to whatever has the keyboard, closes it only if its OK has it.
xdotool key Return
gone Compiler
keys "$main" ctrl+q
ends "Ctrl+Q after the failed compile"
echo "failed compile: Enter on the error box, Enter on OK, the main window back"
# What the Compiler window shows, read from it as a screen reader would
# (compiler_window_text.exe, built beside the program): the progress numbers
# on the first line, then the log.
window_text="$(dirname "$program")/compiler_window_text.exe"
[ -f "$window_text" ] || fail "no $window_text to read the Compiler window with"
compiler_text() { wine "$window_text" 2>/dev/null | tr -d '\r'; }
# The Windows paths of the files that the command $@ prints, one a line.
windows_paths() {
    local file
    "$@" | while read -r file; do windows_path "$file"; echo; done
}

# A project of 3 GB, over the resource's limit: F9 is refused at once, in the
# error box and the log, and nothing is written.
too_big_refused() {
    local huge
    mapfile -t huge < <(windows_paths too_big_files "$work/huge")
    start_project "$work/huge/too-big.rsc" "$(windows_path "$work/huge/too-big.dsr")" 0 "" "${huge[@]}"
    keys "$main" F9
    box="$(window Ravelbox)"
    compiler_text >"$work/refused.txt"
    grep -q '^Fatal error: the resource file would be larger than 2147483647 bytes!$' "$work/refused.txt" ||
        fail "the Compiler window does not tell the refusal: $(cat "$work/refused.txt")"
    ! grep -q Creating "$work/refused.txt" || fail "the compile over the limit began before it was refused"
    [ ! -e "$work/huge/too-big.dsr" ] || fail "the refused compile wrote its resource"
    keys "$box" Return
    gone Ravelbox
    xdotool key Return
    gone Compiler
    keys "$main" ctrl+q
    ends "Ctrl+Q after the refused compile"
    echo "a project over the limit: refused at once, told in the error box and the log, nothing written"
}
too_big_refused

# Reads the Compiler window ($compiler) until its log has a line matching $2,
# then checks the numbers it showed for a run of the big project ($1: the
# verb they start with). With --screenshots and a name $3, the window's
# picture is taken under that name once the time left shows.
read_run() {
    local text numbers="$work/numbers.txt" pictured="" over=""
    : >"$numbers"
    for _ in $(seq 600); do
        text="$(compiler_text)"
        [ "$(head -1 <<<"$text")" = "$(tail -1 "$numbers")" ] || head -1 <<<"$text" >>"$numbers"
        # The numbers read with the log's last line may be those of a moment
        # before the end: they are read once more.
        [ -z "$over" ] || break
        grep -q "$2" <<<"$text" && over=1
        if [ -n "$shots" ] && [ -n "${3:-}" ] && [ -z "$pictured" ] && head -1 <<<"$text" | grep -q ' left$'; then
            mkdir -p "$shots"
            window_picture "$compiler" "$shots/$3"
            pictured=1
        fi
    done
    python3 "$scripts/run_numbers.py" "$1" <"$numbers" || fail "the numbers of the $1 run are wrong"
    grep -q "$2" <<<"$text" || fail "the $1 run did not end with '$2'"
}

# A project just under the limit, compiled with its numbers read back as it
# runs; then its files extracted again into a folder of their own, the summary
# last in the log. The resource and the files go as soon as they are checked.
big_run_read_back() {
    # Not big.rsc: the cancelled compile's project is, and a recent project
    # of the same name would add its folder to the title.
    local large="$work/large" parts
    mapfile -t parts < <(windows_paths big_files "$large")
    printf 'title Big game\r\n' >"$large/large.dsc"
    start_project "$large/large.rsc" "$(windows_path "$large/large.dsr")" 1 "$(windows_path "$large/large.dsc")" "${parts[@]}"
    keys "$main" F9
    compiler="$(window Compiler)"
    read_run Compiling '^Compilation succeeded\.$' progress-window.png
    [ "$(stat -c %s "$large/large.dsr")" = 1860623035 ] || fail "the big compile's resource is not 1,860,623,035 bytes"
    echo "compiled 1,860,623,035 bytes, the numbers read back while it ran"
    ok_when_over

    mkdir "$large/extracted"
    keys "$main" alt+p x
    local dialog
    dialog="$(window '(Select Folder|Extract Files Into)')"
    xdotool type --delay 20 "$(windows_path "$large/extracted")"
    keys "$dialog" Return
    gone '(Select Folder|Extract Files Into)'
    compiler="$(window Compiler)"
    read_run 'Extracting files' '^31 files, 1,860,623,035 bytes$'
    [ "$(find "$large/extracted" -type f | wc -l)" = 31 ] || fail "the extract did not write 31 files"
    rm -r "$large/extracted" "$large/large.dsr"
    echo "extracted 31 files, the numbers read back while it ran, the summary last in the log"
    ok_when_over
    keys "$main" ctrl+q
    ends "Ctrl+Q after the big runs"
}
if room_for_big_run "$work"; then big_run_read_back; fi

# The long paths' project keeps its resource in a folder of its own, away from
# its script: the status bar says so first. Its picture is the main window's.
mkdir -p "$work/long/build"
printf 'title Long paths\r\n' >"$work/long/long.dsc"
open_long_paths() {
    start_project "$work/long/long.rsc" "$(windows_path "$work/long/build/long.dsr")" 1 \
        "$(windows_path "$work/long/long.dsc")" "$(windows_path "$1")" "$(windows_path "$2")"
}
close_long_paths() {
    keys "$main" ctrl+q
    ends "Ctrl+Q with the long paths"
}
[ -n "$shots" ] && mkdir -p "$shots"
long_paths_show_their_names "$work/long" open_long_paths close_long_paths "${shots:+$shots/main-window.png}" ||
    fail "the rows' file names are cut off"
echo "long paths: the rows show their files' names"
echo "the session passed"

face_tests="$(dirname "$program")/win32_tests.exe"
if [ -f "$face_tests" ]; then
    wine "$face_tests" 2>"$work/wine.log" || fail "the face's tests failed"
    # At 200 %: Wine takes the scale from the account's setting when a program starts.
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    wine "$face_tests" --gtest_filter='FaceTest.*Column*:FaceTest.OffsetAndSize*:FaceTest.ALongLog*' 2>"$work/wine.log" ||
        fail "the face's column and log tests failed at 200 %"
    # Back to the usual scale for what runs next; a busy Wine server has once
    # failed the delete, so the value is set instead.
    wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 ||
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
fi
