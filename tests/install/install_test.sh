#!/usr/bin/env bash
# Installs the build tree into a temporary DESTDIR and checks what a user and a developer get:
# the programs, the clock's desktop entry and icons, the manual pages, and the libraries, used by
# two small consumer projects (one through the CMake package, one through pkg-config).
# install_test.sh BUILD_DIR SOURCE_DIR LIBDIR WINDOW(ON|OFF) CXX [CXXFLAGS]
set -euo pipefail
build=$1 source=$2 libdir=$3 window=$4 cxx=$5 cxxflags=${6:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=/opt/tocklet
DESTDIR=$tmp/root cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
root=$tmp/root$prefix

# The files, by kind.
programs=(tocklet-font tocklet-blend)
[ "$window" = ON ] && programs+=(tocklet)
for p in "${programs[@]}"; do
    [ -x "$root/bin/$p" ] || fail "bin/$p is not installed"
done
for lib in platform time geom codec colour font font_data font_import; do
    [ -f "$root/$libdir/libtocklet_$lib.a" ] || fail "$libdir/libtocklet_$lib.a is not installed"
done
for header in codec/png.h colour/blend.h colour/blend_modes.h font/font.h platform/stream.h \
              time/timestamp.h geom/vector.h font_data/builtin.h font/sheet_builder.h \
              font/freetype_import.h; do
    [ -f "$root/include/tocklet/$header" ] || fail "include/tocklet/$header is not installed"
done
# The clock's window layer, the file writer's test seam, the importers' glyph measuring and the
# blend modes' formula headers are internal.
for header in platform/window.h platform/window_backend.h platform/gl_draw2d.h \
              platform/file_writer_calls.h font/freetype_glyph_box.h \
              colour/mode_wrappers.h colour/per_channel_formulas.h colour/colour_space_recipes.h; do
    [ ! -e "$root/include/tocklet/$header" ] || fail "internal header $header is installed"
done
[ -f "$root/$libdir/cmake/Tocklet/TockletConfig.cmake" ] || fail "no CMake package"
[ -f "$root/$libdir/pkgconfig/tocklet.pc" ] || fail "no pkg-config file"

# The installed tool finds its built-in font on its own.
"$root/bin/tocklet-font" info builtin >"$tmp/info.txt" || fail "tocklet-font info builtin failed"
[ -s "$tmp/info.txt" ] || fail "tocklet-font info builtin printed nothing"

# The menu entry validates cleanly and names an icon installed at every size.
if [ "$window" = ON ]; then
    desktop=$(ls "$root"/share/applications/*.desktop)
    [ "$(echo "$desktop" | wc -l)" = 1 ] || fail "expected one desktop entry, found: $desktop"
    id=$(basename "$desktop" .desktop)
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
    grep -qx "Icon=$id" "$desktop" || fail "Icon= is not the theme icon name $id"
    grep -qx "Exec=tocklet" "$desktop" || fail "Exec= does not start tocklet"
    for size in 48 128 256; do
        icon=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
        [ -f "$icon" ] || fail "no ${size}x${size} icon"
        file "$icon" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
            fail "$(file "$icon")"
    done
fi

# Every manual page written in docs/man is installed and renders without a warning.
shopt -s nullglob
for page in "$source"/docs/man/*.1; do
    installed=$root/share/man/man1/$(basename "$page")
    [ -f "$installed" ] || fail "man page $(basename "$page") is not installed"
    MANWIDTH=80 man --warnings -l "$installed" >"$tmp/man.txt" 2>"$tmp/man.err" ||
        fail "man cannot render $(basename "$page"): $(cat "$tmp/man.err")"
    [ ! -s "$tmp/man.err" ] || fail "man warns on $(basename "$page"): $(cat "$tmp/man.err")"
    [ -s "$tmp/man.txt" ] || fail "$(basename "$page") renders empty"
done

# A consumer through the CMake package ...
consumer=$source/tests/install/consumer
cmake -S "$consumer" -B "$tmp/cmake-consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" >"$tmp/consumer.log" 2>&1 &&
    cmake --build "$tmp/cmake-consumer" >>"$tmp/consumer.log" 2>&1 ||
    { cat "$tmp/consumer.log" >&2; fail "the find_package(Tocklet) consumer does not build"; }
"$tmp/cmake-consumer/consumer" "$source/docs/clock.png" || fail "the CMake consumer failed"

# ... and one through pkg-config alone.
flags=$(PKG_CONFIG_PATH=$root/$libdir/pkgconfig pkg-config --cflags --libs tocklet) ||
    fail "pkg-config does not know tocklet"
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++20 $cxxflags -I"$consumer" "$consumer/main.cpp" $flags -o "$tmp/pc-consumer" ||
    fail "the pkg-config consumer does not build with: $flags"
"$tmp/pc-consumer" "$source/docs/clock.png" || fail "the pkg-config consumer failed"
echo "install test passed"
