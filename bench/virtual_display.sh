# Sourced by the whole-program measurements: starts Xvfb on the first free display number from
# :60, exports DISPLAY, stops the server when the script exits, and asks for Mesa's software
# renderer so that the figures are the same whatever the machine has.
display=""
for n in $(seq 60 99); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
if [ ! -e "/tmp/.X11-unix/X${display#:}" ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start on $display" >&2
    exit 1
fi
export DISPLAY=$display
export LIBGL_ALWAYS_SOFTWARE=1
