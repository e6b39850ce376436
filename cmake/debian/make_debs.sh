#!/usr/bin/env bash
# Makes Tocklet's Debian packages from a built tree: make_debs.sh BUILD_DIR OUT_DIR
#   tocklet         the programs, the clock's menu entry and icons, manual pages, completions
#   libtocklet0     the shared library, libtocklet.so.0
#   libtocklet-dev  the public headers, the static libraries, the shared library's development
#                   link, the CMake package and the pkg-config files
# The Maintainer field is TOCKLET_MAINTAINER ("Name <address>"), or else git's user.name and
# user.email. Every file is installed by the build's own install rules (one component per
# package); this script adds what Debian asks of a package: the copyright and changelog,
# compressed manual pages, stripped objects, the shared library's shlibs file and ldconfig
# trigger, md5sums, and Depends lines worked out by dpkg-shlibdeps.
set -euo pipefail
build=$(cd "$1" && pwd) out=$2
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "make_debs: $*" >&2; exit 1; }

maintainer=${TOCKLET_MAINTAINER:-}
if [ -z "$maintainer" ]; then
    name=$(git -C "$here" config user.name 2>/dev/null || true)
    mail=$(git -C "$here" config user.email 2>/dev/null || true)
    [ -n "$name" ] && [ -n "$mail" ] ||
        fail "set TOCKLET_MAINTAINER to the packages' maintainer, as in TOCKLET_MAINTAINER='Ann Example <ann@example.org>'"
    maintainer="$name <$mail>"
fi
[[ "$maintainer" =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] ||
    fail "TOCKLET_MAINTAINER must read 'Name <address>', not '$maintainer'"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg --print-architecture)
[ -n "$version" ] || fail "$build is not a configured build tree"
[ "$libdir" = "lib/$multiarch" ] ||
    fail "$build installs libraries to $libdir; configure it with -DCMAKE_INSTALL_LIBDIR=lib/$multiarch"
[ -f "$build/libtocklet.so.0" ] || fail "$build has no libtocklet.so.0: configure with -DTOCKLET_SHARED=ON and build"
# The changelog's date is the last commit's, so a package made twice from one commit is the same.
stamp=$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)
date=$(LC_ALL=C date -u -R -d "@$stamp")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/debian"
# dpkg-shlibdeps wants a source package's control file where it runs.
printf 'Source: tocklet\n\nPackage: tocklet\nArchitecture: any\n' >"$work/debian/control"

# stage PACKAGE COMPONENT: the component's files under /usr, with the documents Debian asks for.
stage() {
    local root=$work/$1
    DESTDIR=$root cmake --install "$build" --prefix /usr --component "$2" >/dev/null
    mkdir -p "$root/DEBIAN" "$root/usr/share/doc/$1"
    install -m 644 "$here/copyright" "$root/usr/share/doc/$1/copyright"
    printf '%s (%s) unstable; urgency=medium\n\n  * Tocklet %s.\n\n -- %s  %s\n' \
        "$1" "$version" "$version" "$maintainer" "$date" |
        gzip -9n >"$root/usr/share/doc/$1/changelog.gz"
    find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} + 2>/dev/null || true
    # Objects lose their debugging data and the notes only the build needs.
    find "$root" -type f \( -perm -u+x -o -name '*.so.*' \) | while read -r f; do
        if file -b "$f" | grep -q '^ELF'; then
            strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
            if [[ "$f" == *.so.* ]]; then chmod 644 "$f"; else chmod 755 "$f"; fi
        fi
    done
    find "$root" -type f -name '*.a' -exec strip --strip-debug --remove-section=.comment \
        --enable-deterministic-archives {} +
    find "$root" -type d -exec chmod 755 {} +
    find "$root/usr" -type f ! -perm -u+x -exec chmod 644 {} +
}

# control PACKAGE SECTION DEPENDS SUMMARY DESCRIPTION: DEBIAN/control, md5sums, and the package.
control() {
    local root=$work/$1
    {
        echo "Package: $1"
        echo "Version: $version"
        echo "Architecture: $arch"
        echo "Maintainer: $maintainer"
        echo "Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)"
        [ -n "$3" ] && echo "Depends: $3"
        echo "Section: $2"
        echo "Priority: optional"
        echo "Description: $4"
        echo "$5" | fold -s -w 72 | sed 's/ *$//; s/^/ /'
    } >"$root/DEBIAN/control"
    (cd "$root" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs -d '\n' md5sum) \
        >"$root/DEBIAN/md5sums"
    dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${1}_${version}_${arch}.deb" >/dev/null
}

# shlibs_depends FILE...: the Depends that dpkg-shlibdeps finds for the objects.
shlibs_depends() {
    (cd "$work" && dpkg-shlibdeps -O -e"$@" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
}

stage tocklet programs
stage libtocklet0 library
stage libtocklet-dev development

lib=$(cd "$work/libtocklet0" && ls usr/$libdir/libtocklet.so.0.*)
echo "libtocklet 0 libtocklet0 (>= $version)" >"$work/libtocklet0/DEBIAN/shlibs"
echo "activate-noawait ldconfig" >"$work/libtocklet0/DEBIAN/triggers"
chmod 644 "$work/libtocklet0/DEBIAN/shlibs" "$work/libtocklet0/DEBIAN/triggers"

description="Tocklet is a desktop analogue clock: a dial of 61 ticks and three hands, with the \
time written underneath in a built-in bitmap font."
control tocklet utils \
    "$(shlibs_depends "$work"/tocklet/usr/bin/*)" \
    "analogue desktop clock with bitmap font and blend-mode tools" \
    "$description The package also holds the tocklet-font tool, which builds, imports, \
measures, draws and exports bitmap fonts, and the tocklet-blend tool, which composites PNG \
images with any of the blend modes."
control libtocklet0 libs \
    "$(shlibs_depends "$work/libtocklet0/$lib")" \
    "Tocklet's libraries: dates, fonts, PNG, colour and blending" \
    "$description Its libraries work without a display: a date-time value, bitmap fonts with \
layout, drawing and import, a PNG codec over byte streams, colour spaces and a blend engine with \
its blend modes, and geometry. This package holds the shared library."
control libtocklet-dev libdevel \
    "libtocklet0 (= $version), libpng-dev, zlib1g-dev, libjpeg-dev, libwebp-dev, libfreetype-dev, libharfbuzz-dev" \
    "Tocklet's libraries: development files" \
    "$description Its libraries work without a display: a date-time value, bitmap fonts with \
layout, drawing and import, a PNG codec over byte streams, colour spaces and a blend engine with \
its blend modes, and geometry. This package holds the public headers, the static libraries, the \
CMake package and the pkg-config files."
ls "$out"/*_"$version"_"$arch".deb
