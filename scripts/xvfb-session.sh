# shellcheck shell=bash
# Sourced by the desktop sessions (desktop-session.sh, wine-desktop-session.sh)
# and the tests of the installed packages:
# a scratch folder $work and a private X server (Xvfb) as $DISPLAY, both gone
# when the script ends, as are the program whose process id is in $app and a
# window manager in $wm; and
# pictures and fingerprints of windows.

work="$(mktemp -d)"
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts
# connections; a server that fails to start says why.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start within 10 s" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(tr -d "[:space:]" <"$work/display")"
export DISPLAY

# Saves a picture of window $1, frame included, as $2 (ImageMagick's import).
window_picture() {
    import -window root -crop "$(xwininfo -id "$1" -frame | awk '/Width/{w=$2}/Height/{h=$2}/Absolute upper-left X/{x=$4}/Absolute upper-left Y/{y=$4}END{print w"x"h"+"x"+"y}')" "$2"
}

# The big-endian 32-bit word at byte $2 of the xwd picture $1: xwd's header
# is such words (the width at 16, the height at 20, the bytes a row at 48),
# then the colour map, then the rows.
xwd_word() { od -An -tu1 -j "$2" -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }
# Where the rows of the xwd picture $1 start: after the header and the colour map.
xwd_pixels_start() { echo $(($(xwd_word "$1" 0) + $(xwd_word "$1" 76) * 12)); }

# A fingerprint of window $1's bottom rows, where the status bar is.
status_bar() {
    xwd -silent -id "$1" >"$work/shot.xwd"
    local start height line rows=24
    start=$(xwd_pixels_start "$work/shot.xwd")
    height=$(xwd_word "$work/shot.xwd" 20)
    line=$(xwd_word "$work/shot.xwd" 48)
    dd if="$work/shot.xwd" iflag=skip_bytes,count_bytes skip=$((start + (height - rows) * line)) \
        count=$((rows * line)) status=none | md5sum
}
# A fingerprint of the left $2 percent of window $1, every row of it: where a
# file list's Filename column ends in any face, not its Variable column.
left_part() {
    xwd -silent -id "$1" >"$work/left.xwd"
    local start width height line
    start=$(xwd_pixels_start "$work/left.xwd")
    width=$(xwd_word "$work/left.xwd" 16)
    height=$(xwd_word "$work/left.xwd" 20)
    line=$(xwd_word "$work/left.xwd" 48)
    for ((y = 0; y < height; y++)); do
        dd if="$work/left.xwd" iflag=skip_bytes,count_bytes skip=$((start + y * line)) \
            count=$((width * $2 / 100 * 4)) status=none
    done | md5sum
}
# Waits up to 5 s until window $1's status bar differs from $2 (the check runs
# in the background).
status_bar_changes() {
    local now=""
    for _ in $(seq 50); do
        now=$(status_bar "$1")
        [ "$now" != "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Whether window $1's toolbar shows $2 pictures, one a button. Of the bands
# of rows near the top in which something differs from each row's colour at
# its right end (the menu bar's names, the toolbar, ...), one must hold that
# many runs of marked columns of a picture's width. A button without its
# picture is empty, or a separator's thin line. Prints what each band holds.
toolbar_pictures() {
    local shot="$work/toolbar.xwd" start width height line rows
    xwd -silent -id "$1" >"$shot"
    start=$(xwd_pixels_start "$shot")
    width=$(xwd_word "$shot" 16)
    height=$(xwd_word "$shot" 20)
    line=$(xwd_word "$shot" 48)
    # The toolbar is near the top; each pixel is 32 bits.
    rows=$((height < 160 ? height : 160))
    dd if="$shot" iflag=skip_bytes,count_bytes skip="$start" count=$((rows * line)) status=none |
        od -An -v -tu1 -w4 | awk -v width="$width" -v perLine=$((line / 4)) -v want="$2" '
        { p[NR - 1] = $1 " " $2 " " $3 }
        END {
            bands = 0; inBand = 0
            for (y = 0; y * perLine < NR; y++) {
                split(p[y * perLine + width - 3], end, " ")
                any = 0
                for (x = 0; x < width - 3; x++) {
                    split(p[y * perLine + x], c, " ")
                    d = 0
                    for (i = 1; i <= 3; i++) d += c[i] > end[i] ? c[i] - end[i] : end[i] - c[i]
                    if (d > 60) { mark[bands, x] = 1; any = 1 }
                }
                if (any && !inBand) { inBand = 1; top[bands] = y }
                if (!any && inBand) { inBand = 0; bottom[bands++] = y }
            }
            if (inBand) bottom[bands++] = y
            for (b = 0; b < bands; b++) {
                pictures = 0; run = 0
                for (x = 0; x <= width; x++) {
                    if (mark[b, x]) run++
                    else { if (run >= 8 && run <= 24) pictures++; run = 0 }
                }
                printf "rows %d-%d: %d marks of a picture'"'"'s width\n", top[b], bottom[b], pictures
                if (pictures == want) found = 1
            }
            exit !found
        }'
}
# The toolbar's buttons in both faces: the command rows with a toolbar place
# (app/commands.cpp).
TOOLBAR_BUTTONS=10
# Waits up to 10 s until window $1's toolbar shows a picture on each button;
# when it never does, tells what it saw on stderr and keeps the window's
# picture as $2.
wait_for_toolbar_pictures() {
    for _ in $(seq 50); do
        toolbar_pictures "$1" "$TOOLBAR_BUTTONS" >"$work/toolbar.txt" && return 0
        sleep 0.2
    done
    sed 's/^/  toolbar: /' "$work/toolbar.txt" >&2
    cp "$work/toolbar.xwd" "$2"
    return 1
}

# Whether folder $1's disk has room for the big project's resource and its
# files extracted again (about 3.7 GB, gone after their checks); says why not.
room_for_big_run() {
    local avail
    avail="$(df --output=avail -B1 "$1" | tail -1)"
    [ "$avail" -ge 5000000000 ] && return 0
    echo "skipped the 1.86 GB compile: $((avail / 1000000)) MB free on the disk of $1, 5,000 MB needed"
    return 1
}
# The files of a large project in folder $1, holes that take no room, one a
# line: 31 files of 1,860,623,035 bytes in all, just under the resource's
# limit of 2,147,483,647 bytes.
big_files() {
    mkdir -p "$1"
    local i size
    for i in $(seq -w 31); do
        size=60020097
        [ "$i" = 31 ] && size=60020125
        truncate -s "$size" "$1/part$i.bin"
        echo "$1/part$i.bin"
    done
}
# A command's prefix that slows down each 8 MiB copy of a Linux program by
# 30 ms and each write (an extract writes a MiB at a time) by 5 ms: the big
# project's holes are copied or extracted in a second or two, too fast to read
# the numbers or take a picture mid-run.
# shellcheck disable=SC2034 # for the sessions that source this file
SLOW_COPIES=(strace -f -qq -o /dev/null --seccomp-bpf -e "trace=copy_file_range,write"
             -e inject=copy_file_range:delay_enter=30000 -e inject=write:delay_enter=5000 --)
# Three files of 1 GiB in folder $1, one a line: 3 GB, over the limit.
too_big_files() {
    mkdir -p "$1"
    local i
    for i in 1 2 3; do
        truncate -s 1G "$1/huge$i.bin"
        echo "$1/huge$i.bin"
    done
}

# Two files whose long paths differ only in the first letter of their names,
# under folder $1: a list that cut them at the end would show the same left
# part of the window with the rows either way round; cut in the middle, the
# names show, and the two orders differ. The session's command $2 starts the
# program on a project of the two files given, in that order (its main window
# in $main), and $3 quits it; $4, when given, is where the picture of the main
# window with the first order goes. Fails when the orders look the same.
long_paths_show_their_names() {
    local deep="$1/a folder with a rather long name/and another one beside it/and a third, deeper still"
    mkdir -p "$deep"
    head -c 10 /dev/urandom >"$deep/a-title-picture.bmp"
    head -c 10 /dev/urandom >"$deep/b-title-picture.bmp"
    local first second prints=()
    for first in a b; do
        second=$([ "$first" = a ] && echo b || echo a)
        "$2" "$deep/$first-title-picture.bmp" "$deep/$second-title-picture.bmp"
        xdotool mousemove 0 0
        sleep 2
        prints+=("$(left_part "$main" 45)")
        if [ -n "${4:-}" ] && [ "$first" = a ]; then window_picture "$main" "$4"; fi
        "$3"
    done
    [ "${prints[0]}" != "${prints[1]}" ]
}
