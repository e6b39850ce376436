#!/usr/bin/env bash
# What the clock costs on a virtual display (Xvfb with Mesa's software OpenGL), as ratios measured
# in one run, alternating the programs over a few rounds since this machine is noisy, for each of
# its back ends: the default (--renderer auto, which picks software there after probing OpenGL in
# a child process at start-up), --renderer software and --renderer gl:
#   1. idle: the clock's process CPU, the X server's and the clock's peak memory (VmHWM),
#      against `xclock -update 1` and against the loop that draws every frame;
#   2. while a right drag turns the dial continuously: the clock against the every-frame loop;
#   3. with auto, the start-up probe's CPU: the children's time the clock waited for, counted
#      apart since it is spent once, before the samples start.
# Goals (software back end): idle process CPU at most 2 times xclock's, X server CPU at most 2
# times what xclock costs it, peak memory at most 25 MB, and dragging no dearer than the
# every-frame loop.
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
# prints its CPU and the X server's over the sample, in percent of one core, its peak memory in
# MB and the CPU of the child processes it waited for over its whole life, in milliseconds.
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
    local peak children
    peak=$(awk '/^VmHWM:/ { print $2 }' /proc/"$pid"/status 2>/dev/null || echo 0)
    # Fields 16 and 17 (cutime, cstime), in clock ticks; the name in parentheses may hold spaces.
    children=$(sed 's/.*) //' /proc/"$pid"/stat 2>/dev/null |
        awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) * 1000 / hz }' || echo 0)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v d=$((b - a)) -v x=$((y - x)) -v s="$seconds" -v m="${peak:-0}" -v c="${children:-0}" \
        'BEGIN { printf "%.4f %.4f %.1f %.0f\n", d / 1e7 / s, x / 1e7 / s, m / 1024, c }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "inf"; else printf "%.2f", a / b }'; }
add() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }

echo "== Idle, percent of one core over ${seconds} s: process [X server] {peak memory}"
sleep 1  # the server's own start-up is not counted
read -r nothing_x < <(a=$(cpu_ns "$xvfb"); sleep "$seconds"; b=$(cpu_ns "$xvfb");
    awk -v d=$((b - a)) -v s="$seconds" 'BEGIN { printf "%.4f\n", d / 1e7 / s }')
echo "X server with no client: $nothing_x%"
for renderer in auto software gl; do
    echo "-- --renderer $renderer"
    c_sum=0 cx_sum=0 e_sum=0 ex_sum=0 k_sum=0 kx_sum=0 c_peak=0 k_peak=0
    for round in 1 2 3; do
        read -r c cx cm cc < <(sample "$tocklet" --renderer "$renderer")
        read -r e ex _ < <(sample env TOCKLET_TEST_EVERY_FRAME=1 "$tocklet" --renderer "$renderer")
        read -r k kx km _ < <(sample xclock -update 1)
        echo "round $round: clock $c% [$cx%] {$cm MB} <children $cc ms>   every-frame loop $e% [$ex%]   xclock $k% [$kx%] {$km MB}"
        c_sum=$(add "$c_sum" "$c"); cx_sum=$(add "$cx_sum" "$cx")
        e_sum=$(add "$e_sum" "$e"); ex_sum=$(add "$ex_sum" "$ex")
        k_sum=$(add "$k_sum" "$k"); kx_sum=$(add "$kx_sum" "$kx")
        c_peak=$(awk -v a="$c_peak" -v b="$cm" 'BEGIN { print (b > a ? b : a) }')
        k_peak=$(awk -v a="$k_peak" -v b="$km" 'BEGIN { print (b > a ? b : a) }')
    done
    echo "$renderer: clock / xclock: process $(ratio "$c_sum" "$k_sum") (goal: at most 2)," \
        "X server $(ratio "$cx_sum" "$kx_sum") (goal: at most 2)," \
        "peak memory $c_peak MB against xclock's $k_peak MB (goal: at most 25 MB)"
    echo "$renderer: clock / every-frame loop: process $(ratio "$c_sum" "$e_sum"), X server $(ratio "$cx_sum" "$ex_sum")"
    awk -v c="$c_sum" -v k="$k_sum" -v e="$e_sum" -v r="$renderer" \
        'BEGIN { printf "%s: mean: clock %.3f%%, xclock %.3f%%, every-frame loop %.2f%% of one core\n", r, c / 3, k / 3, e / 3 }'
done

echo
echo "== Dragging the dial, percent of one core over ${seconds} s: process [X server]"
for renderer in auto software gl; do
    c_sum=0 cx_sum=0 e_sum=0 ex_sum=0
    for round in 1 2 3; do
        read -r c cx _ < <(sample drag "$tocklet" --renderer "$renderer")
        read -r e ex _ < <(sample drag env TOCKLET_TEST_EVERY_FRAME=1 "$tocklet" --renderer "$renderer")
        echo "$renderer round $round: clock $c% [$cx%]   every-frame loop $e% [$ex%]"
        c_sum=$(add "$c_sum" "$c"); cx_sum=$(add "$cx_sum" "$cx")
        e_sum=$(add "$e_sum" "$e"); ex_sum=$(add "$ex_sum" "$ex")
    done
    echo "$renderer: clock / every-frame loop while dragging: process $(ratio "$c_sum" "$e_sum")" \
        "(goal: at most 1), X server $(ratio "$cx_sum" "$ex_sum")"
done
