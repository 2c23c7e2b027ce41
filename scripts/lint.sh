#!/usr/bin/env bash
# The house style: every C++ file as .clang-format lays it out, the program's
# own sources free of what .clang-tidy finds, and the shell scripts that CI
# runs free of shellcheck's warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing clang-format clang-tidy shellcheck
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run -Werror
shellcheck -S warning .ci/run ./*.sh scripts/*.sh

# clang-tidy reads the flags of the default build; the Windows-only sources
# are not in it. GCC's own warning options are unknown to clang.
[ -f build/compile_commands.json ] || setup_build default
run-clang-tidy -p build -quiet -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option \
    "^$PWD/(core|app|cli|qt)/" >build/clang-tidy.log 2>&1 || {
    grep -E '(warning|error):' build/clang-tidy.log | sort -u >&2
    echo "clang-tidy found the above (whole output: build/clang-tidy.log)" >&2
    exit 1
}
