#!/usr/bin/env bash
# What the clock costs on a virtual display (Xvfb with Mesa's software OpenGL), as ratios measured
# in one run, alternating the programs over a few rounds since this machine is noisy:
#   1. idle: the clock's process CPU and the X server's, against `xclock -update 1` and against
#      the loop that draws every frame (the clock as it was before it skipped unchanged frames);
#   2. while a right drag turns the dial continuously: the clock against the every-frame loop.
# Goals: idle process CPU at most 3 times xclock's, X server CPU at most 2 times what xclock
# costs it, and dragging no dearer than the every-frame loop.
# Usage: bench/measure_idle.sh [build dir, default build/release] [seconds per sample, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
seconds=${2:-10}
tocklet="$build/app/tocklet"
[ -x "$tocklet" ] || { echo "missing $tocklet: build it first (cmake --build $build)" >&2; exit 1; }
for tool in Xvfb xclock xdotool; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run script/setup" >&2; exit 1; }
done

# shellcheck source=bench/virtual_display.sh
source bench/virtual_display.sh

# CPU time of a process in nanoseconds: the scheduler's run time summed over its threads (the
# GL driver runs threads of its own), far finer than the 10 ms ticks of /proc/<pid>/stat.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f\n", t }'; }

# The window id of the clock, once it shows.
clock_window() {
    for _ in $(seq 100); do
        local id
        id=$(xdotool search --name '^Tocklet$' 2>/dev/null | head -n1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.05
    done
    echo "the clock's window did not show" >&2
    exit 1
}

# One xdotool command line that holds the right button and moves the pointer back and forth, 4
# pixels every 16 ms, for the sample's length: a dial turned continuously.
drag_script() {
    local steps=$((seconds * 1000 / 16)) args=(mousemove --window "$1" 200 300 mousedown 3)
    for i in $(seq "$steps"); do
        if [ $((i / 25 % 2)) -eq 0 ]; then args+=(mousemove_relative -- 4 0); else
            args+=(mousemove_relative -- -4 0); fi
        args+=(sleep 0.016)
    done
    args+=(mouseup 3)
    printf '%s\n' "${args[@]}"
}

# Runs a program (with `drag` first: while a drag goes on) for one warm-up second plus the sample;
# prints its CPU and the X server's over the sample, in percent of one core.
sample() {
    local drag=0
    if [ "$1" = drag ]; then drag=1; shift; fi
    "$@" >/dev/null 2>&1 &
    local pid=$! driver=""
    sleep 1
    if [ "$drag" = 1 ]; then
        mapfile -t script < <(drag_script "$(clock_window)")
        xdotool "${script[@]}" &
        driver=$!
        sleep 0.2
    fi
    local a x
    a=$(cpu_ns "$pid")
    x=$(cpu_ns "$xvfb")
    sleep "$seconds"
    local b y
    b=$(cpu_ns "$pid")
    y=$(cpu_ns "$xvfb")
    [ -n "$driver" ] && { kill "$driver" 2>/dev/null || true; wait "$driver" 2>/dev/null || true; }
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v d=$((b - a)) -v x=$((y - x)) -v s="$seconds" \
        'BEGIN { printf "%.4f %.4f\n", d / 1e7 / s, x / 1e7 / s }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "inf"; else printf "%.2f", a / b }'; }
add() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }

echo "== Idle, percent of one core over ${seconds} s: process [X server]"
sleep 1  # the server's own start-up is not counted
read -r nothing_x < <(a=$(cpu_ns "$xvfb"); sleep "$seconds"; b=$(cpu_ns "$xvfb");
    awk -v d=$((b - a)) -v s="$seconds" 'BEGIN { printf "%.4f\n", d / 1e7 / s }')
echo "X server with no client: $nothing_x%"
c_sum=0 cx_sum=0 e_sum=0 ex_sum=0 k_sum=0 kx_sum=0
for round in 1 2 3; do
    read -r c cx < <(sample "$tocklet")
    read -r e ex < <(sample env TOCKLET_TEST_EVERY_FRAME=1 "$tocklet")
    read -r k kx < <(sample xclock -update 1)
    echo "round $round: clock $c% [$cx%]   every-frame loop $e% [$ex%]   xclock $k% [$kx%]"
    c_sum=$(add "$c_sum" "$c"); cx_sum=$(add "$cx_sum" "$cx")
    e_sum=$(add "$e_sum" "$e"); ex_sum=$(add "$ex_sum" "$ex")
    k_sum=$(add "$k_sum" "$k"); kx_sum=$(add "$kx_sum" "$kx")
done
echo "clock / xclock: process $(ratio "$c_sum" "$k_sum") (goal: at most 3)," \
    "X server $(ratio "$cx_sum" "$kx_sum") (goal: at most 2)"
echo "clock / every-frame loop: process $(ratio "$c_sum" "$e_sum"), X server $(ratio "$cx_sum" "$ex_sum")"
awk -v c="$c_sum" -v k="$k_sum" -v e="$e_sum" \
    'BEGIN { printf "mean: clock %.3f%%, xclock %.3f%%, every-frame loop %.2f%% of one core\n", c / 3, k / 3, e / 3 }'

echo
echo "== Dragging the dial, percent of one core over ${seconds} s: process [X server]"
c_sum=0 cx_sum=0 e_sum=0 ex_sum=0
for round in 1 2 3; do
    read -r c cx < <(sample drag "$tocklet")
    read -r e ex < <(sample drag env TOCKLET_TEST_EVERY_FRAME=1 "$tocklet")
    echo "round $round: clock $c% [$cx%]   every-frame loop $e% [$ex%]"
    c_sum=$(add "$c_sum" "$c"); cx_sum=$(add "$cx_sum" "$cx")
    e_sum=$(add "$e_sum" "$e"); ex_sum=$(add "$ex_sum" "$ex")
done
echo "clock / every-frame loop while dragging: process $(ratio "$c_sum" "$e_sum")" \
    "(goal: at most 1), X server $(ratio "$cx_sum" "$ex_sum")"
