#!/usr/bin/env bash
# Peak memory and wall time of a layer stack done by `tocklet-blend compose` against the same
# layers done as pairwise tocklet-blend runs (the largest run's memory, the runs' summed time), as
# ratios measured in one run, at 4096 × 4096 and 10000 × 10000 with one and four layers over an
# opaque RGB DEST. Goal: the stack's memory grows with the width alone (a few tens of MB at any
# height), and a stack of several layers takes less time than its pairwise runs.
#
# The inputs are made here: PNGs whose every row repeats the first (the first unfiltered, the
# others "Up" filtered to zeros), so that a 10000 × 10000 image is a few hundred KB and decodes
# quickly while its columns differ; the layers are RGBA, half transparent. The stack's output
# is checked to be byte for byte the last pairwise run's.
# Usage: bench/measure_compose.sh [build dir, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
blend="$(pwd)/$build/tools/tocklet-blend"
[ -x "$blend" ] || { echo "missing $blend: build it first (cmake --build $build)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian's time package)" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
def striped(path, side, seed, colour_type, channels):
    z = zlib.compressobj(9)
    first = bytes([0]) + bytes(
        200 if c == 3 else ((x * 7 + seed * 13 + (x // 97) * seed) * (1 + c)) % 256
        for x in range(side) for c in range(channels))
    parts = [z.compress(first)]
    up = bytes([2]) + bytes(side * channels)
    parts += [z.compress(up) for _ in range(side - 1)]
    parts.append(z.flush())
    ihdr = struct.pack('>IIBBBBB', side, side, 8, colour_type, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', b''.join(parts)) +
                chunk(b'IEND', b''))
for side in (4096, 10000):
    striped(f'dest{side}.png', side, 1, 2, 3)
    for i in range(4):
        striped(f'layer{side}_{i}.png', side, i + 2, 6, 4)
PY

# run ARGS...: "<peak KB> <seconds>" of one tocklet-blend run.
run() {
    /usr/bin/time -f "%M %e" "$blend" "$@" 2>&1 >/dev/null | tail -1
}
modes=(multiply screen overlay difference)
for side in 4096 10000; do
    for count in 1 4; do
        stack=(compose "dest$side.png" stack.png)
        for ((i = 0; i < count; i++)); do
            stack+=(--layer "layer${side}_$i.png" --mode "${modes[i]}")
        done
        read -r stack_kb stack_s <<<"$(run "${stack[@]}")"
        pair_kb=0 pair_s=0 previous="dest$side.png"
        for ((i = 0; i < count; i++)); do
            read -r kb s <<<"$(run "${modes[i]}" "layer${side}_$i.png" "$previous" "pair$i.png")"
            previous="pair$i.png"
            ((kb > pair_kb)) && pair_kb=$kb
            pair_s=$(echo "$pair_s + $s" | bc)
        done
        cmp -s stack.png "$previous" || { echo "the stack's bytes differ from the runs'" >&2; exit 1; }
        printf '%5d² %d layer(s): stack %5d MB %6.2f s, pairwise %5d MB %6.2f s: memory x%.3f, time x%.2f\n' \
            "$side" "$count" $((stack_kb / 1024)) "$stack_s" $((pair_kb / 1024)) "$pair_s" \
            "$(echo "$stack_kb / $pair_kb" | bc -l)" "$(echo "$stack_s / $pair_s" | bc -l)"
    done
done
