#!/bin/sh
# Runs a test program on a virtual X server of its own (Xvfb), whatever
# else runs beside it: the server picks a free display itself and reports
# it, so tests started in parallel never race for a display number.
# Usage: on_virtual_x.sh program [arguments...]
set -eu
dir=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM
# -noreset: a client that connects while the server resets (after its last
# client left) can wait forever for its answer.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
# The server writes its display number once it accepts clients; a start
# takes a while on a busy machine (up to 60 s here).
tries=0
while [ ! -s "$dir/display" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
        echo "virtual X server did not start:" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORM
status=0
"$@" || status=$?
exit "$status"
