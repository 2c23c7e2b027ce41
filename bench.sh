#!/usr/bin/env bash
# Measures Ravelbox against its performance targets: every row is run side by
# side with its reference in the same run and printed as one line. Timings on a
# shared machine vary, so this is never a test.
# Usage: ./bench.sh [ROUNDS] [--million]
# --million adds the rows of a project of 1,000,000 files (writing them takes a
# while and about 5 GB of disk).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
ROUNDS=5  # hyperfine rounds per row, alternating the two sides
MILLION=""
for arg in "$@"; do
    case $arg in
        --million) MILLION=1 ;;
        *) ROUNDS=$arg ;;
    esac
done

# As root, the whole run goes into a mount namespace of its own, so that the
# XFS image mounted for the recompile row goes away with it, whatever happens.
if [ "$(id -u)" -eq 0 ] && [ -z "${RAVELBOX_BENCH_NAMESPACE:-}" ] && command -v unshare > /dev/null; then
    RAVELBOX_BENCH_NAMESPACE=1 exec unshare -m "$0" "$@"
fi

source "$ROOT/scripts/setup.sh"
install_missing hyperfine libbenchmark-dev time jq
(cd "$ROOT" && setup_build bench -DRAVELBOX_TESTS=OFF)
BIN="$ROOT/build-bench"
CLI="$BIN/ravelbox-cli"

DATA="$(mktemp -d "${TMPDIR:-/tmp}/ravelbox-bench.XXXXXX")"
# Scripts go to memory where there is some, so the update shows its own work
# rather than the disk's speed.
SCRIPTS="$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "$DATA")/ravelbox-scripts.XXXXXX")"
trap 'umount "$DATA/xfs" 2> /dev/null; rm -rf "$DATA" "$SCRIPTS"' EXIT
cd "$DATA"

# ---------------------------------------------------------------- data

echo "Preparing data in $DATA" >&2
"$BIN/bench-data" large 4 268435456 268435456  # 1 GiB in 4 files
"$BIN/bench-data" small 20000 1024 8192        # 1-8 KiB each
mkdir sparse
truncate -s 64M sparse/64MiB
truncate -s 2147483647 sparse/max  # the largest resource file there can be

# project FILE DESTINATION PATH...: mapping off, so the compile only packs.
project() {
    local file=$1 destination=$2
    shift 2
    printf '%s\r\n' "$destination" "" "" "$@" > "$file"
}
project large.rsc large.dsr large/*
project small.rsc small.dsr small/*
project sparse-64MiB.rsc sparse.dsr sparse/64MiB
project sparse-max.rsc sparse.dsr sparse/max
project load.rsc load.dsr small/* small/* small/* small/* small/*  # 100,000 entries

# ---------------------------------------------------------------- helpers

ROWS=()
row() {  # WORK FIGURE TARGET VERDICT
    ROWS+=("$(printf '%-54s %-24s %-28s %s' "$1" "$2" "$3" "$4")")
    echo "${ROWS[-1]}" >&2
}
verdict() {  # AWK-CONDITION: PASS when it holds
    awk "BEGIN { exit !($1) }" && echo PASS || echo FAIL
}
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# compare NAME PREPARE COMMAND...: every command in every round, the page cache
# made the same by PREPARE before each run; prints the median time of each over
# all rounds, in seconds, in the order given. ROUNDS and WARMUP (runs a round
# that are not counted, 1 unless set) may be set for one call.
compare() {
    local name=$1 prepare=$2 round
    shift 2
    for ((round = 1; round <= ROUNDS; round++)); do
        hyperfine --style none --warmup "${WARMUP:-1}" --runs 3 --prepare "$prepare" \
            --export-json "$name-$round.json" "$@" 2>&1 > /dev/null |
            { grep -e "Error" >&2 || true; }  # its advice on noise is no news here
    done
    jq -rs 'def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                               else (.[length / 2 - 1] + .[length / 2]) / 2 end;
            [range(.[0].results | length) as $i | [.[].results[$i].times[]] | median] | map(tostring) | join(" ")' \
        "$name"-*.json
}

# median FILE NAME: the median real time in ms of a Google Benchmark run.
median() {
    jq -r --arg name "$2" '.benchmarks[] | select(.run_name == $name and .aggregate_name == "median")
                           | .real_time' "$1"
}

# ---------------------------------------------------------------- whole programs

# prepare OUTPUTS SET CACHE: what every run of either side of a row starts
# from: OUTPUTS removed, the disk synced, and the page cache holding SET's files
# (warm: read once) or nothing (cold: dropped, then a pause: a virtual machine
# hands the memory just freed back to its host a moment later, and a run that
# starts while it does varies between one and two and a half times as long).
prepare() {
    local cache="cat $2/* > /dev/null"
    [ "$3" = cold ] && cache="echo 3 > /proc/sys/vm/drop_caches; sleep 3"
    echo "rm -f $1; sync; $cache"
}
# Dropping the page cache needs root and a writable /proc/sys; without either
# the cold rows say why they were skipped.
COLD_SKIPPED=""
if [ "$(id -u)" -ne 0 ]; then
    COLD_SKIPPED="skipped: dropping the page cache needs root"
elif ! { sync && echo 3 > /proc/sys/vm/drop_caches; } 2> /dev/null; then
    COLD_SKIPPED="skipped: /proc/sys/vm/drop_caches is not writable here"
fi

# ratio_row WORK MINE THEIRS [LIMIT]: one row of a compile's time against its
# reference's; without a limit, a row for information only.
ratio_row() {
    local ratio
    ratio=$(calc %.2f "$2 / $3")
    if [ $# -lt 4 ]; then row "$1" "${ratio}x" "-" "-"; return; fi
    row "$1" "${ratio}x" "<= ${4}x" "$(verdict "$ratio <= $4")"
}

# The resource is a build output, written as every compiler, linker, tar and
# cat writes theirs: the system writes it to disk later. So each reference is
# the plain command; the row marked "flushed" shows both sides followed by
# coreutils' sync FILE, for information.
flushed() {  # OUTPUT COMMAND...: the command, then its output flushed to disk
    local output=$1
    shift
    echo "$* && sync $output"
}

echo "compile 1 GiB in 4 files, warm" >&2
read -r mine cat < <(compare large-warm "$(prepare "large.dsr cat.bin" large warm)" \
    "$CLI compile large.rsc" "cat large/* > cat.bin")
ratio_row "compile 1 GiB in 4 files vs cat (warm)" "$mine" "$cat" 1.0

# What users mostly do: compile again over the resource the last compile
# wrote, as cat writes over its own output (the warm-up run makes both).
echo "recompile 1 GiB in 4 files over the existing resource, warm" >&2
read -r mine cat < <(compare large-again "sync; cat large/* > /dev/null" \
    "$CLI compile large.rsc" "cat large/* > cat.bin")
ratio_row "recompile 1 GiB over its resource vs cat over its output" "$mine" "$cat" 1.0

# The same on other file systems, the resource and cat's output there and the
# files where they are: memory (tmpfs) and XFS, which treat a rename over an
# existing file otherwise than ext4 does. XFS is a loop image mounted in this
# run's own mount namespace, so it needs root.
recompile_on() {  # LABEL FOLDER
    local label=$1 folder=$2
    project "recompile-$label.rsc" "$folder/large.dsr" large/*
    echo "recompile 1 GiB in 4 files over the existing resource on $label, warm" >&2
    read -r mine cat < <(compare "large-again-$label" "sync; cat large/* > /dev/null" \
        "$CLI compile recompile-$label.rsc" "cat large/* > $folder/cat.bin")
    ratio_row "recompile 1 GiB over its resource vs cat, $label" "$mine" "$cat"
    rm -f "$folder/large.dsr" "$folder/cat.bin" "recompile-$label.rsc"
}
if [ -d /dev/shm ]; then
    recompile_on tmpfs "$SCRIPTS"
else
    row "recompile 1 GiB over its resource vs cat, tmpfs" "not measured" "-" "no /dev/shm here"
fi
xfs_missing=""
if [ -z "${RAVELBOX_BENCH_NAMESPACE:-}" ]; then
    xfs_missing="mounting an XFS image needs root"
else
    install_missing xfsprogs
    truncate -s 4G xfs.img  # the resource, its staged successor and cat's copy
    mkdir xfs
    if ! { mkfs.xfs -q -f xfs.img && mount -o loop xfs.img xfs; } 2> xfs.log; then
        xfs_missing="cannot mount an XFS image here: $(tail -n 1 xfs.log)"
    fi
fi
if [ -n "$xfs_missing" ]; then
    row "recompile 1 GiB over its resource vs cat, xfs" "not measured" "-" "$xfs_missing"
else
    recompile_on xfs "$DATA/xfs"
    umount xfs
fi
rm -rf xfs xfs.img xfs.log

echo "compile 20,000 files of 1-8 KiB, warm" >&2
read -r mine tar cat synced_mine synced_tar < <(compare small-warm "$(prepare "small.dsr small.tar cat.bin" small warm)" \
    "$CLI compile small.rsc" "tar -cf small.tar small" "cat small/* > cat.bin" \
    "$(flushed small.dsr "$CLI" compile small.rsc)" "$(flushed small.tar tar -cf small.tar small)")
ratio_row "compile 20,000 files of 1-8 KiB vs tar -cf (warm)" "$mine" "$tar" 0.75
ratio_row "compile 20,000 files of 1-8 KiB vs cat (warm)" "$mine" "$cat" 1.0
ratio_row "compile 20,000 files vs tar -cf, both flushed (warm)" "$synced_mine" "$synced_tar"

for set in small large; do
    if [ "$set" = small ]; then work="compile 20,000 files of 1-8 KiB vs cat (cold)" limit=0.5
    else work="compile 1 GiB in 4 files vs cat (cold)" limit=1.0; fi
    if [ -n "$COLD_SKIPPED" ]; then
        row "$work" "not measured" "<= ${limit}x" "$COLD_SKIPPED"
        continue
    fi
    echo "${work/ vs cat/,}" >&2
    read -r mine cat < <(WARMUP=0 compare "$set-cold" "$(prepare "$set.dsr cat.bin" "$set" cold)" \
        "$CLI compile $set.rsc" "cat $set/* > cat.bin")
    ratio_row "$work" "$mine" "$cat" "$limit"
done
rm -f small.dsr large.dsr small.tar cat.bin

# verify of the 1 GiB set against cmp of the same bytes (the resource and a
# copy of it), everything warm in the page cache.
echo "verify 1 GiB in 4 files vs cmp" >&2
"$CLI" compile large.rsc > /dev/null
cat large/* > cmp.bin
read -r mine theirs < <(compare verify "cat large/* large.dsr cmp.bin > /dev/null" \
    "$CLI verify large.rsc" "cmp large.dsr cmp.bin")
ratio=$(calc %.2f "$mine / $theirs")
row "verify 1 GiB in 4 files vs cmp of the same bytes" "${ratio}x" "<= 1.2x" "$(verdict "$ratio <= 1.2")"
rm -f large.dsr cmp.bin

# ---------------------------------------------------------------- many small files

# A project of COUNT files of 0-200 bytes in 400 folders, mapping off: the
# compile, extract, verify and list against tar doing the same with the same
# files. One round each: a run takes seconds.
many_files() {  # SET COUNT: makes SET/ and SET.rsc
    "$BIN/bench-data" "$1" "$2" 0 200 400
    project "$1.rsc" "$1.dsr" "$1"/*/*
}
echo "Preparing 200,000 files of 0-200 bytes" >&2
many_files many 200000
many_rows() {  # SET LABEL: the rows of one many-file project
    local set=$1 label=$2 mine tar theirs ifchanged
    echo "$label: compile" >&2
    read -r mine tar < <(ROUNDS=1 compare "$set-compile" "rm -f $set.dsr $set.tar; sync; find $set -type f -exec cat {} + > /dev/null" \
        "$CLI compile $set.rsc" "tar -cf $set.tar $set")
    "$CLI" compile "$set.rsc" > /dev/null
    tar -cf "$set.tar" "$set"
    echo "$label: verify and compile --if-changed" >&2
    read -r theirs ifchanged < <(ROUNDS=1 compare "$set-verify" "cat $set.dsr > /dev/null" \
        "$CLI verify $set.rsc" "$CLI compile --if-changed $set.rsc")
    echo "$label: list and extract --list" >&2
    read -r list extractlist tarlist < <(ROUNDS=1 compare "$set-list" "cat $set.tar > /dev/null" \
        "$CLI list $set.rsc" "$CLI extract --list $set.rsc" "tar -tf $set.tar")
    MANY=("$mine" "$tar" "$theirs" "$ifchanged" "$list" "$extractlist" "$tarlist")
}
many_rows many "200,000 files"
read -r mine tar verify ifchanged _ _ _ <<< "${MANY[*]}"
ratio_row "compile 200,000 files of 0-200 B vs tar -cf (warm)" "$mine" "$tar" 0.6
ratio_row "verify 200,000 files vs their compile" "$verify" "$mine" 1.0
ratio_row "compile --if-changed, up to date, vs compile" "$ifchanged" "$mine" 0.5

# extract against tar -xf of the same files into an empty folder: tar's
# archive holds them as extract writes them, in one folder.
echo "200,000 files: extract" >&2
"$CLI" extract many.rsc extracted > /dev/null 2>&1
tar -cf flat.tar -C extracted .
read -r mine theirs < <(ROUNDS=1 compare many-extract "rm -rf extracted untarred; mkdir untarred; sync; cat many.dsr flat.tar > /dev/null" \
    "$CLI extract many.rsc extracted" "tar -xf flat.tar -C untarred")
ratio_row "extract 200,000 files vs tar -xf into an empty folder" "$mine" "$theirs" 1.0
rm -rf extracted untarred flat.tar

# Peak memory per entry: the peak resident set over the files' count.
echo "Peak memory per entry" >&2
per_entry() {  # COMMAND...: bytes of peak memory per entry of many.rsc
    /usr/bin/time -f %M -o peak.txt "$@" > /dev/null 2>&1
    calc %.0f "$(cat peak.txt) * 1024 / 200000"
}
compile_peak=$(per_entry "$CLI" compile many.rsc)
verify_peak=$(per_entry "$CLI" verify many.rsc)
json_peak=$(per_entry "$CLI" list --json many.rsc)
extract_peak=$(per_entry "$CLI" extract many.rsc extracted)
rm -rf extracted
row "peak memory per entry: compile / verify / list --json / extract" \
    "$compile_peak / $verify_peak / $json_peak / $extract_peak B" "<= 300 B each" \
    "$(verdict "$compile_peak <= 300 && $verify_peak <= 300 && $json_peak <= 300 && $extract_peak <= 300")"
rm -rf many many.rsc many.dsr many.tar

if [ -n "$MILLION" ]; then
    echo "Preparing 1,000,000 files of 0-200 bytes" >&2
    many_files million 1000000
    many_rows million "1,000,000 files"
    read -r mine tar verify _ list extractlist tarlist <<< "${MANY[*]}"
    ratio_row "1,000,000 files: compile vs tar -cf" "$mine" "$tar" 1.2
    ratio_row "1,000,000 files: verify vs tar -cf" "$verify" "$tar" 1.2
    ratio_row "1,000,000 files: list vs tar -tf" "$list" "$tarlist" 1.2
    ratio_row "1,000,000 files: extract --list vs tar -tf" "$extractlist" "$tarlist" 1.2
    rm -rf million million.rsc million.dsr million.tar
fi

echo "Peak memory of ravelbox-cli compile" >&2
peak() {  # PROJECT: the compile's peak resident set in KiB
    /usr/bin/time -f %M -o peak.txt "$CLI" compile "$1" > /dev/null
    rm -f "$(head -n 1 "$1" | tr -d '\r')"  # the resource
    cat peak.txt
}
small=$(peak sparse-64MiB.rsc)
large=$(peak sparse-max.rsc)
row "peak RSS of compile, 64 MiB / 2147483647 B" "$(calc %.1f "$small / 1024") / $(calc %.1f "$large / 1024") MiB" \
    "<= 16 MiB, size-independent" "$(verdict "$small <= 16384 && $large <= 16384 && $large - $small <= 1024")"
ahead=$(peak small.rsc)
row "peak RSS of compile, 20,000 files read ahead" "$(calc %.1f "$ahead / 1024") MiB" "<= 16 MiB" \
    "$(verdict "$ahead <= 16384")"

# ---------------------------------------------------------------- in process

echo "Core work in process" >&2
"$BIN/core_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_out=core.json --benchmark_out_format=json "$DATA" "$SCRIPTS" > core.log 2>&1 || { cat core.log >&2; exit 1; }
names=$(median core.json UniqueNamesOfOneFileName/100000)
row "names for 100,000 entries of one file name" "$(calc %.1f "$names") ms" "< 100 ms" "$(verdict "$names < 100")"
small=$(median core.json ScriptUpdate/50)
large=$(median core.json ScriptUpdate/200)
ratio=$(calc %.2f "$large / $small")
row "script update, 200 MB vs 50 MB script (tmpfs)" \
    "${ratio}x (100 MB: $(calc %.0f "$(median core.json ScriptUpdate/100)") ms)" "linear: about 4x" \
    "$(verdict "$ratio <= 5")"
row "RefreshOffsets of 20,000 entries" "$(calc %.1f "$(median core.json RefreshOffsets)") ms" "-" "-"
row "load a 100,000-entry project (core)" "$(calc %.0f "$(median core.json LoadProject)") ms" "-" "-"

# The edits whose Undo and Redo the desktop rows time: benchmark name|what the row says.
EDITS=("RemoveAll|Remove All" "RemoveOne|removing one row" "MoveDown|Move Down" "AddFolder|Add Folder (20,000 files)"
       "Destination|a new destination")
if [ -x "$BIN/qt_bench" ]; then
    echo "Desktop program in process" >&2
    QT_QPA_PLATFORM=offscreen "$BIN/qt_bench" --benchmark_repetitions=3 \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out=ui.json --benchmark_out_format=json "$DATA" > ui.log 2>&1 || { cat ui.log >&2; exit 1; }
    rm -f small.dsr
    desktop=$(median ui.json DesktopCompile/real_time)
    core=$(median ui.json CoreCompile/real_time)
    ratio=$(calc %.2f "$desktop / $core")
    row "desktop compile of 20,000 files vs silent-log compile" "${ratio}x" "<= 1.2x" "$(verdict "$ratio <= 1.2")"
    load=$(median ui.json DesktopLoadProject/real_time)
    row "desktop: load a 100,000-entry project" "$(calc %.0f "$load") ms" "< 2 s" "$(verdict "$load < 2000")"
    for edit in "${EDITS[@]}"; do
        for step in Undo Redo; do
            took=$(median ui.json "DesktopEdit/${step}${edit%%|*}/real_time")
            row "desktop: ${step,,} ${edit##*|} of 100,000 rows" "$(calc %.0f "$took") ms" "<= 0.2 s" \
                "$(verdict "$took <= 200")"
        done
    done
else
    row "desktop compile of 20,000 files vs silent-log compile" "not measured" "<= 1.2x" "desktop program missing"
    row "desktop: load a 100,000-entry project" "not measured" "< 2 s" "desktop program missing"
    for edit in "${EDITS[@]}"; do
        for step in undo redo; do
            row "desktop: $step ${edit##*|} of 100,000 rows" "not measured" "<= 0.2 s" "desktop program missing"
        done
    done
fi

# ---------------------------------------------------------------- Windows build under Wine

# The programs ./windows.sh cross-builds, under Wine: ravelbox-cli.exe against
# a plain Win32 concatenation of the same files (bench/windows/concat.c:
# CreateFileW, ReadFile a MiB at a time, WriteFile, one pass), and the desktop
# compile in its real windows (in Xvfb) against the same compile with a log
# that shows nothing, as ravelbox-cli.exe's. Wine's own start is in both sides.
WIN="$ROOT/build-windows"
WINDOWS_ROWS=("Windows build, 5,000 files of 1-8 KiB vs concat (warm)|<= 1.2x"
              "Windows build, 2 files of 128 MiB vs concat (warm)|<= 1.05x"
              "Windows desktop compile of 20,000 files vs silent-log|<= 1.2x")
windows_missing=""
for tool in wine Xvfb; do command -v "$tool" > /dev/null || windows_missing="$tool is not installed"; done
for exe in ravelbox-cli concat desktop_bench; do
    [ -f "$WIN/$exe.exe" ] || windows_missing="build-windows/$exe.exe is missing: run ./windows.sh first"
done
if [ -n "$windows_missing" ]; then
    for entry in "${WINDOWS_ROWS[@]}"; do row "${entry%%|*}" "not measured" "${entry##*|}" "$windows_missing"; done
else
    echo "Windows build under Wine" >&2
    export WINEPREFIX="$WIN/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
    unset LC_ALL
    wineserver --persistent 2> /dev/null || true  # one server for every run
    wineboot --init > /dev/null 2>&1
    "$BIN/bench-data" winsmall 5000 1024 8192
    "$BIN/bench-data" winlarge 2 134217728 134217728
    for set in winsmall winlarge; do
        project "$set.rsc" "$set.dsr" "$set"/*
        printf '%s\n' "$set"/* > "$set.lst"
        read -r mine theirs < <(compare "$set" "$(prepare "$set.dsr cat.bin" "$set" warm)" \
            "wine $WIN/ravelbox-cli.exe compile $set.rsc" "wine $WIN/concat.exe cat.bin $set.lst")
        if [ "$set" = winsmall ]; then entry=${WINDOWS_ROWS[0]}; limit=1.2; else entry=${WINDOWS_ROWS[1]}; limit=1.05; fi
        ratio_row "${entry%%|*}" "$mine" "$theirs" "$limit"
        rm -rf "$set" "$set.dsr" cat.bin
    done
    wineserver --kill
    wineserver --wait
    # The desktop program keeps the X display its Wine server started with.
    export DISPLAY=":$((90 + RANDOM % 100))"
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
    xvfb=$!
    sleep 2
    read -r _ desktop _ silent < <(wine "$WIN/desktop_bench.exe" small.rsc 3 2> /dev/null)
    kill "$xvfb"
    wineserver --kill
    ratio_row "${WINDOWS_ROWS[2]%%|*}" "$desktop" "$silent" 1.2
    rm -f small.dsr
fi

# ---------------------------------------------------------------- other packers

# The same files packed by tar, Qt's rcc (Debian's qt6-base-dev-tools) and
# @electron/asar (npm; version 3, as 4 needs a newer Node than Debian's),
# installed into the build folder. None compresses or flushes its output. One round of three runs each: asar takes seconds
# where the others take fractions.
echo "Other packers" >&2
install_missing qt6-base-dev-tools
command -v npm > /dev/null || install_missing nodejs npm
RCC=/usr/lib/qt6/libexec/rcc
ASAR="$BIN/packers/node_modules/.bin/asar"
[ -x "$ASAR" ] || npm install --silent --no-audit --no-fund --prefix "$BIN/packers" @electron/asar@3 > /dev/null
PACKERS=("| work | ravelbox-cli compile | tar -cf | rcc --binary --no-compress | asar pack | cat |"
         "|---|---|---|---|---|---|")
packers() {  # SET WORK: a line of times against the compile's, one of bytes written beyond the files' own
    local set=$1 work=$2 data command output times=() extra=() i
    local commands=("$CLI compile $set.rsc" "tar -cf $set.tar $set"
                    "$RCC --binary --no-compress $set.qrc -o $set.rcc" "$ASAR pack $set $set.asar" "cat $set/* > cat.bin")
    local outputs=("$set.dsr" "$set.tar" "$set.rcc" "$set.asar" cat.bin)
    { echo '<RCC><qresource prefix="/">'; printf '<file>%s</file>\n' "$set"/*; echo '</qresource></RCC>'; } > "$set.qrc"
    data=$(find "$set" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
    for command in "${commands[@]}"; do eval "$command" > /dev/null; done
    for output in "${outputs[@]}"; do extra+=($(($(stat -c %s "$output") - data))); done
    read -r -a times < <(ROUNDS=1 WARMUP=0 compare "packers-$set" "$(prepare "${outputs[*]}" "$set" warm)" "${commands[@]}")
    rm -f "${outputs[@]}"
    local line="| $work, warm: time |" bytes="| $work: bytes beyond the files' own |"
    for i in "${!commands[@]}"; do
        line+=" $(calc %.2f "${times[$i]} / ${times[0]}") ($(calc %.2f "${times[$i]}") s) |"
        bytes+=" ${extra[$i]} |"
    done
    PACKERS+=("$line" "$bytes")
}
packers small "20,000 files of 1-8 KiB"
packers large "1 GiB in 4 files"

echo
printf '%-54s %-24s %-28s %s\n' "work" "figure" "target" "verdict"
printf '%s\n' "${ROWS[@]}"
echo
echo "Compared with other packers (time against the compile's; seconds):"
printf '%s\n' "${PACKERS[@]}"
