#!/usr/bin/env bash
# Installs what is missing, builds, and starts Ravelbox with the given arguments.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/setup.sh"
(cd "$ROOT" && setup_build default)
if [ -x "$ROOT/build/ravelbox" ]; then
    exec "$ROOT/build/ravelbox" "$@"
fi
exec "$ROOT/build/ravelbox-cli" "$@"
