#!/usr/bin/env bash
# Builds the Debian package from the build tree's CPack configuration (as script/package does)
# and inspects it with dpkg-deb, without installing it.
# package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/files"

expect=(/usr/bin/tocklet /usr/bin/tocklet-font /usr/bin/tocklet-blend
        /usr/share/applications/org.tocklet.Tocklet.desktop
        /usr/share/icons/hicolor/48x48/apps/org.tocklet.Tocklet.png
        /usr/share/icons/hicolor/128x128/apps/org.tocklet.Tocklet.png
        /usr/share/icons/hicolor/256x256/apps/org.tocklet.Tocklet.png
        /usr/include/tocklet/codec/png.h /usr/lib/pkgconfig/tocklet.pc
        /usr/lib/cmake/Tocklet/TockletConfig.cmake)
for page in "$source"/docs/man/*.1; do
    [ -e "$page" ] && expect+=("/usr/share/man/man1/$(basename "$page")")
done
for f in "${expect[@]}"; do
    grep -qx "$f" "$tmp/files" || fail "the package lacks $f"
done

[ "$(dpkg-deb --field "$deb" Package)" = tocklet ] || fail "package name"
[ -n "$(dpkg-deb --field "$deb" Maintainer)" ] || fail "no Maintainer"
[ -n "$(dpkg-deb --field "$deb" Description)" ] || fail "no Description"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libsdl2- libpng16-; do
    [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib*: $depends"
done
echo "package test passed: Depends: $depends"
