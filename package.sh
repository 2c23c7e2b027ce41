#!/usr/bin/env bash
# Makes the Debian package: installs what is missing, builds a release of both
# programs in build-package/ and packs them with CPack into
# build-package/ravelbox_<version>_amd64.deb, then checks the package with
# lintian (no errors) and its desktop entry and AppStream metadata with their
# validators.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

# dpkg-dev brings dpkg-shlibdeps, file lets CPack strip the programs.
PACKAGE_TOOLS=(dpkg-dev file lintian appstream desktop-file-utils)
BUILD=build-package

install_missing "${PACKAGE_TOOLS[@]}"
setup_build package
rm -f "$BUILD"/ravelbox_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
version="$RAVELBOX_VERSION"
deb="$BUILD/ravelbox_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "CPack made no $deb" >&2; exit 1; }

# The installed desktop entry and metadata, as the package holds them.
contents="$BUILD/package-contents"
rm -rf "$contents"
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/ravelbox.desktop"
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml >/dev/null
# Errors fail; warnings are shown.
lintian --fail-on error "$deb"
echo "Packed $deb"
