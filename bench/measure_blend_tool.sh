#!/usr/bin/env bash
# Whole-process wall time of tocklet-blend against ImageMagick's `composite`, the baseline the
# speed goal is stated against, compositing one layer in Normal mode (source over destination) at
# 1024 × 1024 and 4096 × 4096, as ratios measured in one run. Each program runs once untimed per
# size first (page cache, shared libraries), then the two alternate which goes first from round to
# round, and the median of the rounds is kept, since this machine is noisy.
#
# Three pairs per size:
#   same level L:   tocklet-blend --level L (its default)    against composite -quality L6
#   same level 7:   tocklet-blend --level 7                   against composite (its default)
#   each default:   tocklet-blend                              against composite
# composite's PNG -quality is the zlib level in its tens digit and the row filter in its units
# digit; its default of 75 means level 7 with adaptive filtering, and a units digit of 6 asks for
# adaptive filtering at any level. tocklet-blend always filters adaptively (libpng's default), so
# each "same level" pair compresses the same way. Goal: tocklet-blend at its default takes at most
# half of composite's time at composite's default.
#
# The inputs are made in a temporary folder with ImageMagick itself: smooth fractal noise (a
# photograph's statistics more than a drawing's), 8 bits per channel with alpha, the source with an
# alpha gradient and the destination opaque but for one corner, so that both programs write RGBA.
# Usage: bench/measure_blend_tool.sh [build dir, default build/release] [rounds, default 3]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${2:-3}
blend="$build/tools/tocklet-blend"
[ -x "$blend" ] || { echo "missing $blend: build it first (cmake --build $build)" >&2; exit 1; }
for tool in composite convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run script/setup" >&2; exit 1; }
done
default_level=$("$blend" --help | sed -n 's/.*--level INT=\([0-9]\).*/\1/p' | head -n1)
[ -n "$default_level" ] || { echo "cannot read tocklet-blend's default --level" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The two inputs of one size.
make_inputs() {
    local n=$1
    convert -seed 11 -size "${n}x${n}" plasma:fractal -blur 0x1 \
        \( -size "${n}x${n}" gradient:white-black \) -alpha off -compose CopyOpacity -composite \
        -depth 8 "PNG32:$work/source$n.png"
    convert -seed 12 -size "${n}x${n}" plasma:fractal -blur 0x1 \
        \( -size "${n}x${n}" xc:white -fill gray50 -draw "rectangle 0,0 $((n / 8)),$((n / 8))" \) \
        -alpha off -compose CopyOpacity -composite -depth 8 "PNG32:$work/dest$n.png"
}

# Wall time of one command, in milliseconds.
wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
size_kb() { echo $(($(stat -c %s "$1") / 1024)); }

echo "tocklet-blend's default level: $default_level; composite's: 7 (quality 75); $rounds rounds, medians"
printf '%-6s %-16s %12s %12s %8s %14s %14s\n' size pair "tocklet ms" "composite ms" ratio \
    "tocklet KB" "composite KB"
for n in 1024 4096; do
    make_inputs "$n"
    s="$work/source$n.png" d="$work/dest$n.png"
    names=("same level $default_level" "same level 7" "each default")
    tocklet_args=("--level $default_level" "--level 7" "")
    composite_args=("-quality ${default_level}6" "" "")
    "$blend" normal "$s" "$d" "$work/tocklet.png" >/dev/null
    composite "$s" "$d" "$work/composite.png" >/dev/null
    for i in 0 1 2; do
        tocklet_times=() composite_times=()
        for round in $(seq "$rounds"); do
            # shellcheck disable=SC2086 # the arguments are words on purpose
            if ((round % 2)); then
                tocklet_times+=("$(wall_ms "$blend" normal "$s" "$d" "$work/tocklet.png" ${tocklet_args[$i]})")
                composite_times+=("$(wall_ms composite ${composite_args[$i]} "$s" "$d" "$work/composite.png")")
            else
                composite_times+=("$(wall_ms composite ${composite_args[$i]} "$s" "$d" "$work/composite.png")")
                tocklet_times+=("$(wall_ms "$blend" normal "$s" "$d" "$work/tocklet.png" ${tocklet_args[$i]})")
            fi
        done
        t=$(printf '%s\n' "${tocklet_times[@]}" | median)
        c=$(printf '%s\n' "${composite_times[@]}" | median)
        printf '%-6s %-16s %12s %12s %8s %14s %14s\n' "$n" "${names[$i]}" "$t" "$c" \
            "$(ratio "$t" "$c")" "$(size_kb "$work/tocklet.png")" "$(size_kb "$work/composite.png")"
    done
done
echo "ratio = tocklet-blend's time / composite's; goal for \"each default\": at most 0.50"
