# Sourced by the whole-program measurements: starts Xvfb on a display number that the server
# picks and reports itself (-displayfd), so that servers started at the same moment by other
# programs never race for one; exports DISPLAY, stops the server when the script exits, and asks
# for Mesa's software renderer so that the figures are the same whatever the machine has. The
# server does not reset when its last client leaves (-noreset): the programs measured one after
# another would otherwise meet a server in the middle of its reset and fail to connect.
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3>"$fifo_dir/display" \
    >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
number=""
read -r -t 20 number <"$fifo_dir/display" || true
rm -rf "$fifo_dir"
if [ -z "$number" ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number"
export LIBGL_ALWAYS_SOFTWARE=1
