#!/usr/bin/env bash
# Installs what is missing, builds the libFuzzer targets (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60), starting
# from its corpus in fuzz/corpus/TARGET. New inputs go to build-fuzz/corpus/.
# ./fuzz.sh 0 only replays the corpora, as CI does.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing clang libclang-rt-dev
setup_build fuzz

# Project saves flush to disk; in a RAM folder the loader target runs ten times faster.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

seconds="${1:-60}"
for corpus in fuzz/corpus/*/; do
    target="$(basename "$corpus")"
    if [ "$seconds" -eq 0 ]; then
        "build-fuzz/fuzz_$target" -runs=0 "$corpus"
    else
        mkdir -p "build-fuzz/corpus/$target"
        "build-fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
            "build-fuzz/corpus/$target" "$corpus"
    fi
done
