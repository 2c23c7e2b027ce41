#!/usr/bin/env bash
# The house style: every C++ file as .clang-format lays it out, and the shell
# scripts that CI runs free of shellcheck's warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
install_missing clang-format shellcheck
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run -Werror
shellcheck -S warning .ci/run ./*.sh scripts/*.sh
