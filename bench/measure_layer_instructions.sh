#!/usr/bin/env bash
# Instructions a pixel of layer compositing, counted by callgrind where time is too noisy to
# compare: blend_rows_bench's Layer/Random/256 and Layer/Opaque/256 (BlendLayerRow Normal over a
# destination of random alpha and over an opaque one), beside LayerBaseline/Opaque/256 (BlendRow
# over the opaque one) and PixmanOver/Random/256 (pixman's OVER), on each instruction set given
# (TOCKLET_SIMD). Only the instructions inside the measured call (and what it calls) are counted,
# per pixel it blends, so the buffers' setup and the benchmark's own loop are left out.
# Goals: Layer/Random at most 20 instructions a pixel.
# Valgrind runs no AVX-512 code, and hides it from the program, so the paths measured here are
# SSE2 and AVX2 (valgrind comes with script/setup --bench).
# Usage: bench/measure_layer_instructions.sh [build dir, default build/release] [paths, default
#        "sse2 avx2"]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
paths=${2:-sse2 avx2}
bench="$build/bench/blend_rows_bench"
if ! command -v valgrind >/dev/null; then
    echo "valgrind is not installed (script/setup --bench installs it)" >&2
    exit 1
fi
[ -x "$bench" ] || { echo "no $bench: build the blend_rows_bench target first" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# count PATH BENCHMARK PIXELS_A_CALL NAME: instructions a pixel inside the function whose name
# contains NAME, and inside the functions it calls.
count() {
    local file="$out/callgrind.$1.${2//\//_}"
    TOCKLET_SIMD=$1 valgrind --tool=callgrind --callgrind-out-file="$file" "$bench" \
        --benchmark_filter="^$2\$" --benchmark_min_time=0.01 >/dev/null 2>&1
    # The calls into the function and their instructions: the caller lines ("< caller (Nx)")
    # just above the function's own line ("* function") in callgrind_annotate's tree.
    callgrind_annotate --tree=caller --inclusive=yes "$file" 2>/dev/null |
        awk -v name="$4" -v pixels="$3" '
        /^ *[0-9,]+ .*< / { ir = $1; gsub(",", "", ir); c = 0
                            if (match($0, /\(([0-9,]+)x\)/)) {
                                c = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", c) }
                            block_ir += ir; block_calls += c; next }
        /^ *[0-9,]+ .*\* / { if (index($0, name)) { total += block_ir; calls += block_calls } }
        { block_ir = 0; block_calls = 0 }
        END { if (calls > 0) printf "%.2f", total / (calls * pixels); else printf "?" }'
}

# BlendRow from a buffer (the overload that takes a source buffer).
row='tocklet::BlendRow(tocklet::BlendState const&, tocklet::PixelBuffer const&'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-24s %s\n' path benchmark instructions/pixel
for path in $paths; do
    printf '%-6s %-24s %s\n' "$path" Layer/Random/256 \
        "$(count "$path" Layer/Random/256 256 'tocklet::BlendLayerRow(')"
    printf '%-6s %-24s %s\n' "$path" Layer/Opaque/256 \
        "$(count "$path" Layer/Opaque/256 256 'tocklet::BlendLayerRow(')"
    printf '%-6s %-24s %s\n' "$path" LayerBaseline/Opaque/256 \
        "$(count "$path" LayerBaseline/Opaque/256 256 "$row")"
    printf '%-6s %-24s %s\n' "$path" PixmanOver/Random/256 \
        "$(count "$path" PixmanOver/Random/256 65536 pixman_image_composite32)"
done
