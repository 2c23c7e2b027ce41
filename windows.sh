#!/usr/bin/env bash
# Builds the Windows programs on Linux and tests them under Wine: installs what
# is missing (mingw-w64, Wine), cross-builds build-windows/ravelbox.exe and
# ravelbox-cli.exe statically, checks that they need no DLL beyond the
# system's, runs the tests and a desktop session of ravelbox.exe, and packs
# both programs with the user's guide (guide.html, which F1 opens), the
# user's README.txt and the licence into
# build-windows/ravelbox-<version>-windows-x64.zip (to carry anywhere) and
# build-windows/ravelbox-<version>-windows-x64.msi (the installer), which is
# tested under Wine as well.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

# librsvg2-bin and icoutils make the .exe's icons from our SVGs; Xvfb,
# xdotool and xwd (x11-apps) run the desktop program's session; locales makes
# the East Asian locales under which the double-byte code pages are tested;
# wixl and msitools make the installer.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest libcli11-dev nlohmann-json3-dev librsvg2-bin icoutils
                  xvfb xdotool x11-apps locales wixl msitools)
BUILD=build-windows
DEPS=$BUILD/deps
TOOLCHAIN=cmake/mingw-w64-x86_64.cmake
OBJDUMP=x86_64-w64-mingw32-objdump

# Wine's own prefix inside the build folder, quiet, without the .NET and HTML
# engines it would offer to download. C.UTF-8 is a locale every system has:
# Wine makes it English with ANSI code page 1252 and writes names to Linux in
# UTF-8 (with a locale the system lacks it could not name a file "café"). The
# test preset sets the same for ctest.
export WINEPREFIX=$PWD/$BUILD/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset LC_ALL

# GoogleTest from Debian's sources, built with the same toolchain; the headers of CLI11 and nlohmann-json
# copied beside it, so the host's /usr/include is never searched.
stage_dependencies() {
    if [ ! -f "$DEPS/lib/cmake/GTest/GTestConfig.cmake" ]; then
        cmake -S /usr/src/googletest -B "$BUILD/googletest" -DCMAKE_TOOLCHAIN_FILE="$PWD/$TOOLCHAIN" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PWD/$DEPS" -DBUILD_GMOCK=OFF \
            -DINSTALL_GTEST=ON >/dev/null
        cmake --build "$BUILD/googletest" -j "$(nproc)" >/dev/null
        cmake --install "$BUILD/googletest" >/dev/null
    fi
    mkdir -p "$DEPS/include" "$DEPS/share/cmake"
    cp -r /usr/include/CLI "$DEPS/include/"
    cp -r /usr/share/cmake/CLI11 "$DEPS/share/cmake/"
    cp -r /usr/include/nlohmann "$DEPS/include/"
    cp -r /usr/share/cmake/nlohmann_json "$DEPS/share/cmake/"
}

# The locales whose ANSI code pages are the double-byte ones (932, 936, 949,
# 950): without the locale on the system, Wine would fall back to 1252.
make_locales() {
    local locale missing=()
    for locale in ja_JP zh_CN ko_KR zh_TW; do
        locale -a 2>/dev/null | grep -qix "$locale\.utf-\?8" || missing+=("$locale.UTF-8 UTF-8")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    printf '%s\n' "${missing[@]}" | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
}

# Every .exe may import only the DLLs that come with Windows.
check_no_foreign_dlls() {
    local system='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|ole32|userenv|oleaut32|oleacc|advapi32|uxtheme|windowscodecs|msvcrt|ucrtbase|api-ms-win-.*)\.dll$'
    local exe dll bad=0
    for exe in "$BUILD"/*.exe; do
        while read -r dll; do
            if ! [[ ${dll,,} =~ $system ]]; then
                echo "$exe needs $dll, which Windows does not have" >&2
                bad=1
            fi
        done < <("$OBJDUMP" -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    done
    return $bad
}

run_tests() {
    # One Wine server for all the tests, instead of one started per test (one
    # still running for this prefix serves as well).
    wineserver --persistent 2>/dev/null || true
    # Stopped at the end, if still running (the installer's test comes after).
    trap 'wineserver --kill 2>/dev/null || true' EXIT
    wineboot --init >/dev/null 2>&1
    # A new prefix's first program may still fail to start (test discovery
    # then reads an empty list and ctest stops): start one before ctest does.
    wine "$BUILD/core_tests.exe" --gtest_list_tests >/dev/null 2>&1 || true
    # A test that passed can still fail as its Wine process exits (ld.so's
    # "Inconsistency detected ... dl-fini.c" under load): such a test runs once more.
    ctest --preset windows -j "$(nproc)" --repeat until-pass:2
    # The desktop session needs a Wine server that started with its X display
    # (Wine's desktop process keeps the display it was first started with);
    # the persistent server may have gone already.
    wineserver --kill 2>/dev/null || true
    wineserver --wait
    scripts/wine-desktop-session.sh "$BUILD/ravelbox.exe"
}

VERSION="$RAVELBOX_VERSION"

# What the zip and the installer hold, all from the build: README.txt and
# LICENSE.txt come with CR LF line ends, the guide from the same text as README.txt.
PACKED_FILES=(ravelbox.exe ravelbox-cli.exe guide.html README.txt LICENSE.txt)

package() {
    local name="ravelbox-$VERSION-windows-x64" file
    rm -rf "${BUILD:?}/$name" "$BUILD/$name.zip"
    mkdir "$BUILD/$name"
    for file in "${PACKED_FILES[@]}"; do cp "$BUILD/$file" "$BUILD/$name/"; done
    (cd "$BUILD" && cmake -E tar cf "$name.zip" --format=zip "$name")
    rm -r "${BUILD:?}/$name"
    # Unpacked as a user would: every file there, the texts with CR LF on every line.
    (cd "$BUILD" && cmake -E tar xf "$name.zip")
    for file in "${PACKED_FILES[@]}"; do
        [ -s "$BUILD/$name/$file" ] || { echo "$name.zip holds no $file" >&2; exit 1; }
    done
    for file in README.txt LICENSE.txt; do
        ! grep -qv $'\r$' "$BUILD/$name/$file" || { echo "$name.zip: $file has a line without CR LF" >&2; exit 1; }
    done
    rm -r "${BUILD:?}/$name"
    echo "Packed $BUILD/$name.zip"
}

# The installer of version $1 in $2, from resources/windows/ravelbox.wxs.
# wixl writes three things wrong, mended in its tables afterwards: the HKMU
# registry root (which must be -1, the root that follows the install's scope),
# the custom action choosing Program Files for ALLUSERS=1 (which must run
# at once, type 51, not deferred) and the upgrade's range, which must include
# its highest version (512), so that a new build of the same version replaces
# the one installed instead of installing beside it.
make_msi() {
    local version="$1" msi="$2" tables
    wixl -a x64 -D Version="$version" -D Build="$BUILD" -D Icon="$BUILD/win32/icons/ravelbox.ico" \
        -D AboutUrl="$(sed -n 's/^RAVELBOX_ABOUT_URL:STRING=//p' "$BUILD/CMakeCache.txt")" \
        -o "$msi" resources/windows/ravelbox.wxs
    tables="$(mktemp -d)"
    msiinfo export "$msi" Registry | awk 'BEGIN {FS = OFS = "\t"} NR > 3 && $2 == "4" {$2 = "-1"} {print}' \
        >"$tables/Registry.idt"
    msiinfo export "$msi" CustomAction | awk 'BEGIN {FS = OFS = "\t"} NR > 3 && $2 == "2099" {$2 = "51"} {print}' \
        >"$tables/CustomAction.idt"
    msiinfo export "$msi" Upgrade |
        awk 'BEGIN {FS = OFS = "\t"} NR > 3 && $7 ~ /^WIX_UPGRADE_DETECTED/ && int($5 / 512) % 2 == 0 {$5 += 512} {print}' \
        >"$tables/Upgrade.idt"
    msibuild "$msi" -i "$tables/Registry.idt" "$tables/CustomAction.idt" "$tables/Upgrade.idt"
    rm -r "$tables"
}

# The installer, and for the upgrade test an older version of it and a new
# build of the same version (with its own product code).
installer() {
    local msi="$BUILD/ravelbox-$VERSION-windows-x64.msi"
    make_msi "$VERSION" "$msi"
    mkdir -p "$BUILD/msi-test"
    make_msi 0.9 "$BUILD/msi-test/ravelbox-0.9.msi"
    make_msi "$VERSION" "$BUILD/msi-test/ravelbox-$VERSION-rebuilt.msi"
    scripts/wine-msi-test.sh "$msi" "$BUILD/msi-test/ravelbox-0.9.msi" "$BUILD/msi-test/ravelbox-$VERSION-rebuilt.msi" \
        "$VERSION"
    echo "Packed $msi"
}

install_missing "${WINDOWS_PACKAGES[@]}"
make_locales
stage_dependencies
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
check_no_foreign_dlls
# Both programs are linked without their symbol tables.
for exe in ravelbox.exe ravelbox-cli.exe; do
    echo "$exe: $(stat -c %s "$BUILD/$exe") bytes"
done
run_tests
package
installer
