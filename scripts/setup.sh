#!/usr/bin/env bash
# Installs what building and testing Ravelbox needs, then configures and builds
# one preset. Sourced by run.sh and test.sh; usage: setup_build PRESET [cmake args...]
set -euo pipefail

# strace stops a compile at a chosen call for the tests of what happens meanwhile;
# xvfb, xdotool, x11-apps (xwd, to see the status bar) and openbox (a window
# manager, which gives the focus as a desktop does) run the desktop program in
# a real X server for one test; the accessibility bus (at-spi2-core) and
# pyatspi read it as a screen reader does.
RAVELBOX_PACKAGES=(cmake g++ make strace qt6-base-dev qt6-svg-dev libgl-dev libcli11-dev libgtest-dev nlohmann-json3-dev xvfb xdotool x11-apps openbox at-spi2-core python3-pyatspi)

# The version: the one project() in CMakeLists.txt gives, read in this one place.
RAVELBOX_VERSION="$(sed -n 's/^project(Ravelbox VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt")"
export RAVELBOX_VERSION

install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null; then
        echo "Please install: ${missing[*]} (Qt 6 Widgets and Svg, CLI11, nlohmann-json, GoogleTest, CMake >= 3.25)" >&2
        exit 1
    fi
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing ${missing[*]}" >&2
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

setup_build() {
    local preset="$1"
    shift
    install_missing "${RAVELBOX_PACKAGES[@]}"
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
}
