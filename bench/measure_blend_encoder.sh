#!/usr/bin/env bash
# Whole-process wall time and file size of tocklet-blend, which writes its PNG on every core,
# against libvips' `vips composite2 ... over` and ImageMagick's `composite`, compositing one
# 4096 × 4096 RGBA layer in Normal mode, on 1, 2, 4 and all cores (taskset), as ratios measured
# in one run. Each program runs once untimed first (page cache, shared libraries); then, round
# after round, the programs alternate which goes first, and the median of the rounds is kept,
# since this machine is noisy. The machine's load is printed with the figures.
#
# Pairs, per core count:
#   each default:  tocklet-blend (its default level)  against vips composite2 (level 6, no filter)
#   level 6:       tocklet-blend --level 6            against vips with [compression=6,filter=all]
#   level 6:       tocklet-blend --level 6            against composite -quality 65 (level 6,
#                                                      adaptive filters)
# File sizes are given over libpng's own adaptive-filter output at level 6 for the same pixels
# (bench's png_recode writes it with WritePNG).
# Goals: at each default, tocklet-blend takes at most 0.5 of vips' time with 4 or more cores and
# at most 0.8 with 2, and writes a file at most 1.02 times libpng's at level 6.
#
# The inputs are made with ImageMagick as bench/measure_blend_tool.sh makes them: smooth fractal
# noise, the source with an alpha gradient, the destination opaque but for one corner.
# Needs libvips-tools (script/setup --bench installs it).
# With a fourth argument, another tocklet-blend (a build from before a change), the pair
#   before:        tocklet-blend (its default level)  against that program at its default
# is measured too, so a change's effect is seen in the same run as the others.
# Usage: bench/measure_blend_encoder.sh [build dir, default build/release] [rounds, default 3]
#        [size, default 4096] [tocklet-blend to compare with]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${2:-3}
n=${3:-4096}
baseline=${4:-}
blend="$build/tools/tocklet-blend"
recode="$build/bench/png_recode"
for program in "$blend" "$recode"; do
    [ -x "$program" ] || { echo "missing $program: build it first (cmake --build $build)" >&2; exit 1; }
done
for tool in vips composite convert taskset; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run script/setup --bench" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -seed 11 -size "${n}x${n}" plasma:fractal -blur 0x1 \
    \( -size "${n}x${n}" gradient:white-black \) -alpha off -compose CopyOpacity -composite \
    -depth 8 "PNG32:$work/source.png"
convert -seed 12 -size "${n}x${n}" plasma:fractal -blur 0x1 \
    \( -size "${n}x${n}" xc:white -fill gray50 -draw "rectangle 0,0 $((n / 8)),$((n / 8))" \) \
    -alpha off -compose CopyOpacity -composite -depth 8 "PNG32:$work/dest.png"
s="$work/source.png" d="$work/dest.png"

# Wall time of one command, in milliseconds.
wall_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" -v digits="${3:-2}" 'BEGIN { printf "%.*f", digits, a / b }'; }
size_of() { stat -c %s "$1"; }

# The commands, by name; each writes $work/<name>.png. vips takes the base image first.
run() {
    local name=$1 cpus=$2
    case $name in
        tocklet) taskset -c "$cpus" "$blend" normal "$s" "$d" "$work/$name.png" ;;
        tocklet6) taskset -c "$cpus" "$blend" normal "$s" "$d" "$work/$name.png" --level 6 ;;
        vips) taskset -c "$cpus" vips composite2 "$d" "$s" "$work/$name.png" over ;;
        vips6) taskset -c "$cpus" vips composite2 "$d" "$s" "$work/$name.png[compression=6,filter=all]" over ;;
        magick6) taskset -c "$cpus" composite -quality 65 "$s" "$d" "$work/$name.png" ;;
        baseline) taskset -c "$cpus" "$baseline" normal "$s" "$d" "$work/$name.png" ;;
    esac
}

all=$(nproc)
pairs=("tocklet vips each-default" "tocklet6 vips6 level-6" "tocklet6 magick6 level-6")
names=(tocklet tocklet6 vips vips6 magick6)
if [ -n "$baseline" ]; then
    [ -x "$baseline" ] || { echo "missing $baseline" >&2; exit 1; }
    pairs+=("tocklet baseline before")
    names+=(baseline)
fi
echo "tocklet-blend against vips and composite, Normal, ${n} x ${n} RGBA, $rounds rounds, medians"
echo "load before: $(uptime)"
printf '%-6s %-14s %-10s %10s %10s %7s %12s %12s\n' cores pair against "tocklet ms" "other ms" \
    ratio "tocklet/png6" "other/png6"
reference=""
for cores in 1 2 4 "$all"; do
    cpus="0-$((cores - 1))"
    for name in "${names[@]}"; do run "$name" "$cpus"; done
    if [ -z "$reference" ]; then
        "$recode" "$work/tocklet.png" "$work/libpng6.png" 6 libpng
        reference=$(size_of "$work/libpng6.png")
    fi
    for pair in "${pairs[@]}"; do
        read -r ours other label <<<"$pair"
        ours_times=() other_times=()
        for round in $(seq "$rounds"); do
            if ((round % 2)); then
                ours_times+=("$(wall_ms run "$ours" "$cpus")")
                other_times+=("$(wall_ms run "$other" "$cpus")")
            else
                other_times+=("$(wall_ms run "$other" "$cpus")")
                ours_times+=("$(wall_ms run "$ours" "$cpus")")
            fi
        done
        t=$(printf '%s\n' "${ours_times[@]}" | median)
        o=$(printf '%s\n' "${other_times[@]}" | median)
        printf '%-6s %-14s %-10s %10s %10s %7s %12s %12s\n' "$cores" "$label" "$other" "$t" "$o" \
            "$(ratio "$t" "$o")" "$(ratio "$(size_of "$work/$ours.png")" "$reference" 3)" \
            "$(ratio "$(size_of "$work/$other.png")" "$reference" 3)"
    done
done
echo "load after: $(uptime)"
echo "ratio = tocklet-blend's time / the other's; png6 = libpng's adaptive-filter file at level 6"
echo "goals (each default): ratio at most 0.50 with 4 or more cores, 0.80 with 2; tocklet/png6 at most 1.02"
