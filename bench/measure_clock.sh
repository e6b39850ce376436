#!/usr/bin/env bash
# Measures the clock on a virtual display (Xvfb with Mesa's software OpenGL):
#   1. its own CPU work per frame (clock_bench, no display);
#   2. the whole process's CPU per second against a bare SDL2 loop that only clears and presents
#      at the same pacing, alternating the two a few rounds since this machine is noisy;
#   3. the time from starting the process to its first presented frame.
# Usage: bench/measure_clock.sh [build dir, default build/release] [seconds per sample, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-5}
for exe in app/tocklet bench/clock_bench bench/bare_loop bench/clock_startup; do
    if [ ! -x "$build/$exe" ]; then
        echo "missing $build/$exe: build it first (cmake --build $build)" >&2
        exit 1
    fi
done

echo "== The clock's own work per frame"
nice -n 10 "$build/bench/clock_bench" --benchmark_min_time=0.5

# shellcheck source=bench/virtual_display.sh
source bench/virtual_display.sh
if command -v glxinfo >/dev/null; then
    glxinfo 2>/dev/null | grep -m1 "OpenGL renderer" || true
fi

# CPU time of a process in nanoseconds: the scheduler's run time summed over its threads (the
# GL driver runs threads of its own), far finer than the 10 ms ticks of /proc/<pid>/stat.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { print t + 0 }'; }

# Runs a program for one warm-up second plus the sample, prints its CPU in percent of one core
# and the X server's over the same time.
sample() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep 1
    local a=$(cpu_ns "$pid") x=$(cpu_ns "$xvfb")
    sleep "$seconds"
    local b=$(cpu_ns "$pid") y=$(cpu_ns "$xvfb")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v d=$((b - a)) -v x=$((y - x)) -v s="$seconds" \
        'BEGIN { printf "%.2f %.2f\n", d / 1e7 / s, x / 1e7 / s }'
}

echo
echo "== Whole-process CPU, percent of one core over ${seconds} s (X server in brackets)"
clock_total=0
bare_total=0
for round in 1 2 3; do
    read -r c cx < <(sample "$build/app/tocklet")
    read -r b bx < <(sample "$build/bench/bare_loop")
    if awk -v c="$c" -v b="$b" 'BEGIN { exit !(c <= 0 || b <= 0) }'; then
        echo "round $round: a program used no CPU (clock $c%, bare loop $b%): did it start?" >&2
        exit 1
    fi
    echo "round $round: clock $c% [$cx%]   bare loop $b% [$bx%]"
    clock_total=$(awk -v t="$clock_total" -v v="$c" 'BEGIN { print t + v }')
    bare_total=$(awk -v t="$bare_total" -v v="$b" 'BEGIN { print t + v }')
done
awk -v c="$clock_total" -v b="$bare_total" \
    'BEGIN { if (b <= 0) { print "the bare loop used no CPU: no ratio" > "/dev/stderr"; exit 1 }
             printf "mean: clock %.2f%%, bare loop %.2f%%, ratio %.3f (goal: at most 1.2)\n", c / 3, b / 3, c / b }'

echo
echo "== Start-up to the first presented frame"
times=()
for _ in 1 2 3 4 5 6 7; do
    start=$(date +%s%N)
    shown=$("$build/bench/clock_startup")
    times+=($(( (shown - start) / 1000000 )))
done
printf '%s\n' "${times[@]}" | sort -n |
    awk '{ v[NR] = $1 } END { printf "median %d ms, min %d ms, max %d ms over %d runs (goal: under 300 ms)\n", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
