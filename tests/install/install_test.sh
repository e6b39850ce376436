#!/usr/bin/env bash
# Installs the build tree into a temporary DESTDIR and checks what a user and a developer get:
# the programs, the clock's desktop entry and icons, the manual pages, and the libraries, used by
# two small consumer projects (one through the CMake package, one through pkg-config).
# install_test.sh BUILD_DIR SOURCE_DIR LIBDIR WINDOW(ON|OFF) SHARED(ON|OFF) CXX [CXXFLAGS]
set -euo pipefail
build=$1 source=$2 libdir=$3 window=$4 shared_built=$5 cxx=$6 cxxflags=${7:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=/opt/tocklet
DESTDIR=$tmp/root cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }
root=$tmp/root$prefix

# The build tree holds no file-system loop (its include links point into the source folders only).
find -L "$build" -mindepth 1 >/dev/null 2>"$tmp/find.err" || true
[ ! -s "$tmp/find.err" ] || fail "find -L $build: $(cat "$tmp/find.err")"

# The files, by kind.
programs=(tocklet-font tocklet-blend)
[ "$window" = ON ] && programs+=(tocklet)
for p in "${programs[@]}"; do
    [ -x "$root/bin/$p" ] || fail "bin/$p is not installed"
done
for lib in platform time geom codec colour blend_rows font font_data font_import; do
    [ -f "$root/$libdir/libtocklet_$lib.a" ] || fail "$libdir/libtocklet_$lib.a is not installed"
done
# The installed headers are exactly the public list of docs/library.md, and none but them.
sed -n '/<!-- public headers: begin -->/,/<!-- public headers: end -->/p' "$source/docs/library.md" |
    sed -n 's/^- `\([^`]*\)`.*/\1/p' | sort >"$tmp/documented"
[ -s "$tmp/documented" ] || fail "docs/library.md lists no public headers"
(cd "$root/include" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$tmp/installed"
diff -u "$tmp/documented" "$tmp/installed" >"$tmp/headers.diff" ||
    fail "installed headers (+) differ from docs/library.md's public list (-): $(cat "$tmp/headers.diff")"
# Every header of an installed library's folder is a decision: public (installed) or internal
# (tocklet_internal_headers in its folder's CMakeLists.txt), never both, never neither.
while read -r folder; do
    [ -n "$folder" ] || continue
    for path in "$source/$folder"/*.h; do
        header=$folder/$(basename "$path")
        public=0 internal=0
        grep -qx "tocklet/$header" "$tmp/installed" && public=1
        grep -qx "$header" "$build/internal_headers.txt" && internal=1
        [ $((public + internal)) = 1 ] ||
            fail "$header must be either public (tocklet_public_headers) or internal (tocklet_internal_headers) in $folder/CMakeLists.txt"
    done
done <"$build/header_folders.txt"

# Each compiles alone, against the installed tree only, with the strict warnings a user may build
# with. A list included once per use (no #pragma once) is compiled with its row macros empty.
while read -r header; do
    defines=()
    if ! grep -q '^#pragma once' "$root/include/$header"; then
        for macro in $(grep -oE '^[A-Z_]+\(' "$root/include/$header" | tr -d '(' | sort -u); do
            defines+=("-D$macro(...)=")
        done
    fi
    echo "#include <$header>" |
        "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wshadow -Wconversion -Werror \
            "${defines[@]}" -I"$root/include" -x c++ - >"$tmp/header.log" 2>&1 ||
        fail "$header does not compile alone: $(cat "$tmp/header.log")"
done <"$tmp/installed"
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

# The consumer is built four ways: through the CMake package and through pkg-config, each
# against the static libraries and against libtocklet.so. A shared build loads the installed
# libtocklet.so.0 and a static one needs no libtocklet at all.
consumer=$source/tests/install/consumer
export LD_LIBRARY_PATH=$root/$libdir
check_links() {  # check_links PROGRAM shared|static
    local needed
    needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(libtocklet[^]]*\)\]/\1/p')
    if [ "$2" = shared ]; then
        [ "$needed" = libtocklet.so.0 ] || fail "$1 does not load libtocklet.so.0 (NEEDED: $needed)"
    else
        [ -z "$needed" ] || fail "$1 is static yet loads $needed"
    fi
}
kinds=(static)
[ "$shared_built" = ON ] && kinds+=(shared)
for kind in "${kinds[@]}"; do
    shared=OFF
    [ "$kind" = shared ] && shared=ON
    cmake -S "$consumer" -B "$tmp/cmake-$kind" -G Ninja -DCMAKE_PREFIX_PATH="$root" \
        -DCONSUMER_SHARED=$shared -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" \
        >"$tmp/consumer.log" 2>&1 &&
        cmake --build "$tmp/cmake-$kind" >>"$tmp/consumer.log" 2>&1 ||
        { cat "$tmp/consumer.log" >&2; fail "the $kind find_package(Tocklet) consumer does not build"; }
    "$tmp/cmake-$kind/consumer" "$source/docs/clock.png" || fail "the $kind CMake consumer failed"
    check_links "$tmp/cmake-$kind/consumer" $kind

    module=tocklet
    [ "$kind" = static ] && module=tocklet-static
    flags=$(PKG_CONFIG_PATH=$root/$libdir/pkgconfig pkg-config --cflags --libs $module) ||
        fail "pkg-config does not know $module"
    # shellcheck disable=SC2086  # the flags are words
    "$cxx" -std=c++20 $cxxflags -I"$consumer" "$consumer/main.cpp" $flags -o "$tmp/pc-$kind" ||
        fail "the pkg-config $module consumer does not build with: $flags"
    "$tmp/pc-$kind" "$source/docs/clock.png" || fail "the pkg-config $module consumer failed"
    check_links "$tmp/pc-$kind" $kind
done

# The programs of docs/library.md, each copied out of the page as it stands, built against the
# installed tree with the strict warnings and run with the arguments its marker line gives.
awk -v dir="$tmp/examples" '
    /^<!-- example: / { name = $3; args = $0; sub(/.*ARGS:/, "", args); sub(/-->.*/, "", args);
                        print args > (dir "/" name ".args"); next }
    name != "" && /^```cpp/ { inside = 1; next }
    inside && /^```/ { inside = 0; name = ""; next }
    inside { print > (dir "/" name ".cpp") }' < <(mkdir -p "$tmp/examples"; cat "$source/docs/library.md")
ls "$tmp"/examples/*.cpp >/dev/null 2>&1 || fail "docs/library.md has no examples"
example_kind=static
[ "$shared_built" = ON ] && example_kind=shared
example_module=tocklet
[ "$example_kind" = static ] && example_module=tocklet-static
example_flags=$(PKG_CONFIG_PATH=$root/$libdir/pkgconfig pkg-config --cflags --libs $example_module)
for example in "$tmp"/examples/*.cpp; do
    name=$(basename "$example" .cpp)
    # shellcheck disable=SC2086  # the flags are words
    "$cxx" -std=c++20 -Wall -Wextra -Wshadow -Wconversion -Werror $cxxflags "$example" \
        $example_flags -o "$tmp/examples/$name" 2>"$tmp/example.log" ||
        fail "docs/library.md's $name does not build: $(cat "$tmp/example.log")"
    args=$(sed "s|{source}|$source|g; s|{tmp}|$tmp|g" "$tmp/examples/$name.args")
    # shellcheck disable=SC2086  # the arguments are words
    "$tmp/examples/$name" $args >"$tmp/example.out" 2>&1 ||
        fail "docs/library.md's $name fails: $(cat "$tmp/example.out")"
done
for png in negative soft-light caption; do
    file "$tmp/$png.png" | grep -q "PNG image data" || fail "the $png example wrote no PNG"
done

# libtocklet.so.0 is named by its SONAME and exports the public API alone: no symbol of the
# libraries' internal namespaces, and every function it exports is named in a public header.
if [ "$shared_built" = ON ]; then
lib=$root/$libdir/libtocklet.so.0
[ -f "$lib" ] || fail "$libdir/libtocklet.so.0 is not installed"
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libtocklet.so.0 ] || fail "SONAME is '$soname'"
[ -L "$root/$libdir/libtocklet.so" ] || fail "no development link libtocklet.so"
# Symbols in namespace tocklet (by their mangled names, so that a return type never passes for
# a namespace), demangled.
nm -D --defined-only "$lib" | awk '$3 ~ /^_ZNK?7tocklet/' >"$tmp/exports.raw" ||
    fail "nm cannot read libtocklet.so.0"
[ -s "$tmp/exports.raw" ] || fail "libtocklet.so.0 exports nothing of tocklet"
awk '{print $3}' "$tmp/exports.raw" | c++filt >"$tmp/exports"
! grep -E '^tocklet::(internal|srgb)::' "$tmp/exports" >"$tmp/internal" ||
    fail "internal symbols exported: $(head -5 "$tmp/internal")"
# What it defines out of line (not the weak copies of inline functions and templates, which any
# program including a header may make too) must be named in a public header.
awk '$2 !~ /^[WVwv]$/ {print $3}' "$tmp/exports.raw" | c++filt >"$tmp/strong"
cat $(sed "s|^|$root/include/|" "$tmp/installed") >"$tmp/all-headers"
sed -E 's/\(.*//; s/<[^<>]*>//g; s/<[^<>]*>//g; s/.*:://; s/\[.*//; s/^~//' "$tmp/strong" | sort -u |
    grep -v '^operator' >"$tmp/names"
# The modes' functions are declared from the rows of the mode list: BlendMultiply from Multiply.
while read -r name; do
    grep -qw -- "$name" "$tmp/all-headers" || grep -qw -- "${name#Blend}" "$tmp/all-headers" ||
        echo "$name"
done <"$tmp/names" >"$tmp/unlisted"
[ ! -s "$tmp/unlisted" ] || fail "exported but not in a public header: $(head -20 "$tmp/unlisted" | tr '\n' ' ')"
fi
echo "install test passed"
