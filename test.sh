#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
setup_build default
QT_QPA_PLATFORM=offscreen ctest --preset default -j "$(nproc)"
