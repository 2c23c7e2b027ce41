# Sourced by the desktop sessions (desktop-session.sh, wine-desktop-session.sh):
# a scratch folder $work and a private X server (Xvfb) as $DISPLAY, both gone
# when the script ends, as are the program whose process id is in $app and a
# window manager in $wm; and
# pictures and fingerprints of windows.

work="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# Saves a picture of window $1, frame included, as $2 (ImageMagick's import).
window_picture() {
    import -window root -crop "$(xwininfo -id "$1" -frame | awk '/Width/{w=$2}/Height/{h=$2}/Absolute upper-left X/{x=$4}/Absolute upper-left Y/{y=$4}END{print w"x"h"+"x"+"y}')" "$2"
}

# A fingerprint of window $1's bottom rows, where the status bar is: xwd's
# header is big-endian 32-bit words, then the colour map, then the rows.
status_bar() {
    xwd -silent -id "$1" >"$work/shot.xwd"
    word() { od -An -tu1 -j "$1" -N4 "$work/shot.xwd" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }
    local start=$(($(word 0) + $(word 76) * 12)) height line rows=24
    height=$(word 20)
    line=$(word 48)
    dd if="$work/shot.xwd" iflag=skip_bytes,count_bytes skip=$((start + (height - rows) * line)) \
        count=$((rows * line)) status=none | md5sum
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
