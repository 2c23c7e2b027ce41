#!/usr/bin/env bash
# Measures Ravelbox against its performance targets: every row is run side by
# side with its reference in the same run and printed as one line. Timings on a
# shared machine vary, so this is never a test. Usage: ./bench.sh [ROUNDS]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
ROUNDS="${1:-5}"  # hyperfine rounds per row, alternating the two sides

source "$ROOT/scripts/setup.sh"
install_missing hyperfine libbenchmark-dev time jq
(cd "$ROOT" && setup_build bench -DRAVELBOX_TESTS=OFF)
BIN="$ROOT/build-bench"
CLI="$BIN/ravelbox-cli"

DATA="$(mktemp -d "${TMPDIR:-/tmp}/ravelbox-bench.XXXXXX")"
# Scripts go to memory where there is some, so the update shows its own work
# rather than the disk's speed.
SCRIPTS="$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "$DATA")/ravelbox-scripts.XXXXXX")"
trap 'rm -rf "$DATA" "$SCRIPTS"' EXIT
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

# compare NAME PREPARE COMMAND REFERENCE: both commands in every round, the
# page cache made the same by PREPARE before each run; prints the median time
# of each over all rounds, in seconds.
compare() {
    local name=$1 prepare=$2 command=$3 reference=$4 round
    for ((round = 1; round <= ROUNDS; round++)); do
        hyperfine --style none --warmup 1 --runs 3 --prepare "$prepare" \
            --export-json "$name-$round.json" "$command" "$reference" 2>&1 > /dev/null |
            { grep -e "Error" >&2 || true; }  # its advice on noise is no news here
    done
    jq -rs 'def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                               else (.[length / 2 - 1] + .[length / 2]) / 2 end;
            "\([.[].results[0].times[]] | median) \([.[].results[1].times[]] | median)"' "$name"-*.json
}

# median FILE NAME: the median real time in ms of a Google Benchmark run.
median() {
    jq -r --arg name "$2" '.benchmarks[] | select(.run_name == $name and .aggregate_name == "median")
                           | .real_time' "$1"
}

# ---------------------------------------------------------------- whole programs

# against_cat SET WORK LIMIT: compile of SET.rsc against cat of the same files
# into one file, the page cache warmed alike before every run of either.
against_cat() {
    local set=$1 work=$2 limit=$3 mine theirs ratio
    echo "$work" >&2
    read -r mine theirs < <(compare "$set" "rm -f $set.dsr cat.bin; sync; cat $set/* > /dev/null" \
        "$CLI compile $set.rsc" "cat $set/* > cat.bin")
    ratio=$(calc %.2f "$mine / $theirs")
    row "$work" "${ratio}x" "<= ${limit}x" "$(verdict "$ratio <= $limit")"
    rm -f "$set.dsr" cat.bin
}
against_cat large "compile 1 GiB in 4 files vs cat (warm cache)" 1.0
against_cat small "compile 20,000 files of 1-8 KiB vs cat" 1.3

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

echo "Peak memory of ravelbox-cli compile" >&2
peak() {  # PROJECT: the compile's peak resident set in KiB
    /usr/bin/time -f %M -o peak.txt "$CLI" compile "$1" > /dev/null
    rm -f sparse.dsr
    cat peak.txt
}
small=$(peak sparse-64MiB.rsc)
large=$(peak sparse-max.rsc)
row "peak RSS of compile, 64 MiB / 2147483647 B" "$(calc %.1f "$small / 1024") / $(calc %.1f "$large / 1024") MiB" \
    "<= 16 MiB, size-independent" "$(verdict "$small <= 16384 && $large <= 16384 && $large - $small <= 1024")"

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

if [ -x "$BIN/ui_bench" ]; then
    echo "Desktop program in process" >&2
    QT_QPA_PLATFORM=offscreen "$BIN/ui_bench" --benchmark_repetitions=3 \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out=ui.json --benchmark_out_format=json "$DATA" > ui.log 2>&1 || { cat ui.log >&2; exit 1; }
    rm -f small.dsr
    desktop=$(median ui.json DesktopCompile/real_time)
    core=$(median ui.json CoreCompile/real_time)
    ratio=$(calc %.2f "$desktop / $core")
    row "desktop compile of 20,000 files vs silent-log compile" "${ratio}x" "<= 1.5x" "$(verdict "$ratio <= 1.5")"
    load=$(median ui.json DesktopLoadProject/real_time)
    row "desktop: load a 100,000-entry project" "$(calc %.0f "$load") ms" "< 2 s" "$(verdict "$load < 2000")"
else
    row "desktop compile of 20,000 files vs silent-log compile" "not measured" "<= 1.5x" "desktop program missing"
    row "desktop: load a 100,000-entry project" "not measured" "< 2 s" "desktop program missing"
fi

echo
printf '%-54s %-24s %-28s %s\n' "work" "figure" "target" "verdict"
printf '%s\n' "${ROWS[@]}"
