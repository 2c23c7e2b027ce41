#!/usr/bin/env bash
# The desktop program's command line without a window: --help-all lists Qt's
# own options too and exits, Qt's options (-style, -platform, ...) are taken,
# an unknown option is a usage error.
# Usage: desktop-options.sh PATH/TO/ravelbox
set -euo pipefail
program="$1"
export QT_QPA_PLATFORM=offscreen
fail() { echo "FAIL: $*"; exit 1; }

all="$(timeout 20 "$program" --help-all)" || fail "--help-all did not exit 0"
grep -q -- '-platform' <<<"$all" || fail "--help-all does not list Qt's options"
grep -q -- '--version' <<<"$all" || fail "--help-all does not list the program's own options"

version="$(timeout 20 "$program" -style fusion -platform offscreen -reverse --version)" ||
    fail "Qt's own options were refused"
[[ "$version" == "Ravelbox "* ]] || fail "--version after Qt's options printed: $version"

status=0
timeout 20 "$program" --no-such-option >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "an unknown option exited $status, not 2"
echo "--help-all, Qt's options and an unknown option answered as they should"
