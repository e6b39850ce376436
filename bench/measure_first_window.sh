#!/usr/bin/env bash
# How long script/run takes on a fresh clone to show the clock's window, on a given set of CPUs.
#   bench/measure_first_window.sh [CPUS...]      e.g.  bench/measure_first_window.sh 0 0,1
# For each CPU list (default: 0, then 0,1) the current commit is cloned into a new folder, and
# script/run is started there under taskset on those CPUs, with ccache off so that everything is
# compiled, on a virtual display; the figure is the wall time until a window named "Tocklet"
# exists. The clone and the clock are removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
[ $# -gt 0 ] || set -- 0 0,1

source "$root/bench/virtual_display.sh"

for cpus in "$@"; do
    clone=$(mktemp -d)
    git clone -q "$root" "$clone/tocklet"
    git -C "$clone/tocklet" checkout -q "$(git rev-parse HEAD)"
    started=$(date +%s.%N)
    (cd "$clone/tocklet" && CCACHE_DISABLE=1 exec taskset -c "$cpus" script/run) \
        >"$clone/run.log" 2>&1 &
    run=$!
    shown=""
    while kill -0 "$run" 2>/dev/null; do
        if xdotool search --name '^Tocklet$' >/dev/null 2>&1; then
            shown=$(date +%s.%N)
            break
        fi
        sleep 0.2
    done
    kill "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
    if [ -n "$shown" ]; then
        awk -v a="$started" -v b="$shown" -v c="$cpus" 'BEGIN { printf "CPUs %s: window after %.1f s\n", c, b - a }'
    else
        echo "CPUs $cpus: no window; the run's output:" >&2
        cat "$clone/run.log" >&2
    fi
    rm -rf "$clone"
done
