#!/usr/bin/env bash
# Installs what is missing, builds, and starts Ravelbox with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/setup.sh"
(cd "$ROOT" && setup_build default)
# Only the desktop program: when it was not built, say so rather than start another one.
if [ ! -x "$ROOT/build/ravelbox" ]; then
    echo "run.sh: build/ravelbox was not built (is Qt 6 installed?); build/ravelbox-cli is the headless program" >&2
    exit 1
fi
exec "$ROOT/build/ravelbox" "$@"
