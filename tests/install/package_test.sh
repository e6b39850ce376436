#!/usr/bin/env bash
# Makes the Debian packages from the build tree (as script/package does) and checks them as a
# packager would: lintian reports no error and no warning on any of them, each holds its files,
# and, as root on a machine without Tocklet's packages, they install with dpkg -i, a consumer
# builds against the installed libtocklet-dev with the shared and with the static libraries and
# runs, and dpkg -r then dpkg --purge leave nothing behind.
# package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; [ "${CI:-}" = true ] && fail "under CI=true this part is required: $*"; exit 77; }

TOCKLET_MAINTAINER="Tocklet Test <tocklet-test@tocklet.org>" \
    "$source/cmake/debian/make_debs.sh" "$build" "$tmp/debs" >"$tmp/make.log" 2>&1 ||
    { cat "$tmp/make.log" >&2; fail "make_debs.sh failed"; }
packages=(tocklet libtocklet0 libtocklet-dev)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$multiarch

for p in "${packages[@]}"; do
    deb=$(ls "$tmp"/debs/"${p}"_*.deb)
    [ "$(dpkg-deb --field "$deb" Maintainer)" = "Tocklet Test <tocklet-test@tocklet.org>" ] ||
        fail "$p: Maintainer is not TOCKLET_MAINTAINER"
    lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || true
    ! grep -E '^[EW]: ' "$tmp/lintian.txt" >"$tmp/tags" || fail "lintian on $p: $(cat "$tmp/tags")"
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/$p.files"
done

# has PACKAGE FILE...: the package holds every FILE.
has() {
    local p=$1; shift
    for f in "$@"; do grep -qx "$f" "$tmp/$p.files" || fail "$p lacks $f"; done
}
has tocklet /usr/bin/tocklet /usr/bin/tocklet-font /usr/bin/tocklet-blend \
    /usr/share/applications/org.tocklet.Tocklet.desktop \
    /usr/share/icons/hicolor/48x48/apps/org.tocklet.Tocklet.png \
    /usr/share/man/man1/tocklet.1.gz /usr/share/man/man1/tocklet-font.1.gz \
    /usr/share/man/man1/tocklet-blend.1.gz /usr/share/doc/tocklet/copyright \
    /usr/share/bash-completion/completions/tocklet-font \
    /usr/share/bash-completion/completions/tocklet-blend /usr/share/zsh/vendor-completions/_tocklet \
    /usr/share/fish/vendor_completions.d/tocklet-font.fish \
    /usr/share/fish/vendor_completions.d/tocklet-blend.fish
has libtocklet0 "$libdir/libtocklet.so.0" /usr/share/doc/libtocklet0/copyright
has libtocklet-dev "$libdir/libtocklet.so" "$libdir/libtocklet_codec.a" \
    /usr/include/tocklet/codec/png.h /usr/include/tocklet/version.h \
    "$libdir/pkgconfig/tocklet.pc" "$libdir/pkgconfig/tocklet-static.pc" \
    "$libdir/cmake/Tocklet/TockletConfig.cmake"
! grep -q '\.a$' "$tmp/tocklet.files" "$tmp/libtocklet0.files" || fail "static libraries outside -dev"
! grep -q '^/usr/include' "$tmp/tocklet.files" "$tmp/libtocklet0.files" || fail "headers outside -dev"
depends=$(dpkg-deb --field "$tmp"/debs/tocklet_*.deb Depends)
for lib in libsdl2- libpng16-; do
    [[ "$depends" == *"$lib"* ]] || fail "tocklet's Depends lacks $lib*: $depends"
done
dpkg-deb --ctrl-tarfile "$tmp"/debs/libtocklet0_*.deb | tar -tf - | grep -qx './shlibs' ||
    fail "libtocklet0 has no shlibs file"

# Installing them for real changes the machine: only as root, and only where none is installed.
[ "$(id -u)" = 0 ] || skip "dpkg -i needs root"
# Two suites on one machine (two checkouts) would install and purge the same packages under each
# other: they take turns from here on.
lockdir=/run/lock
[ -d "$lockdir" ] || lockdir=/tmp
exec 9>"$lockdir/tocklet-package-test.lock"
flock -w 1200 9 || fail "another package test held $lockdir/tocklet-package-test.lock for 20 minutes"
# dpkg PACKAGE-ARGS...: dpkg, waiting (up to 3 minutes) while another package tool holds its lock.
run_dpkg() {
    local tries
    for tries in $(seq 90); do
        dpkg "$@" >"$tmp/dpkg.log" 2>&1 && return 0
        grep -q 'lock' "$tmp/dpkg.log" || return 1
        sleep 2
    done
    return 1
}
for p in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q installed; then
        skip "$p is already installed on this machine"
    fi
done
cleanup() { dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap cleanup EXIT
run_dpkg -i "$tmp"/debs/*.deb || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i failed"; }
/usr/bin/tocklet-font info builtin >/dev/null || fail "the installed tocklet-font does not run"

consumer=$source/tests/install/consumer
for shared in OFF ON; do
    cmake -S "$consumer" -B "$tmp/consumer-$shared" -G Ninja -DCONSUMER_SHARED=$shared \
        >"$tmp/consumer.log" 2>&1 && cmake --build "$tmp/consumer-$shared" >>"$tmp/consumer.log" 2>&1 ||
        { cat "$tmp/consumer.log" >&2; fail "consumer (shared $shared) does not build against libtocklet-dev"; }
    "$tmp/consumer-$shared/consumer" "$source/docs/clock.png" >/dev/null ||
        fail "consumer (shared $shared) fails"
done
loaded=$(ldd "$tmp/consumer-ON/consumer" | sed -n 's/.*libtocklet\.so\.0 => \([^ ]*\).*/\1/p')
[ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$libdir/libtocklet.so.0")" ] ||
    fail "the shared consumer does not load the installed libtocklet.so.0 (it loads '$loaded')"
c++ -std=c++20 -I"$consumer" "$consumer/main.cpp" $(pkg-config --cflags --libs tocklet) \
    -o "$tmp/pc-consumer" && "$tmp/pc-consumer" "$source/docs/clock.png" >/dev/null ||
    fail "the pkg-config consumer does not build or run against the installed packages"

run_dpkg -r "${packages[@]}" || { cat "$tmp/dpkg.log" >&2; fail "dpkg -r failed"; }
run_dpkg --purge "${packages[@]}" || { cat "$tmp/dpkg.log" >&2; fail "dpkg --purge failed"; }
for p in "${packages[@]}"; do
    while read -r f; do
        [ "$f" = / ] || [ -d "$f" ] && [ ! -L "$f" ] && continue
        [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is left after dpkg --purge $p"
    done <"$tmp/$p.files"
    [ ! -e "/usr/share/doc/$p" ] || fail "/usr/share/doc/$p is left"
    ! dpkg-query -W "$p" >/dev/null 2>&1 || fail "dpkg still knows $p"
done
[ ! -e /usr/include/tocklet ] || fail "/usr/include/tocklet is left"
echo "package test passed: tocklet Depends: $depends"
