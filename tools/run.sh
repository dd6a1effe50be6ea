#!/bin/bash
# Installs what is missing, builds what it starts (the program, and the switch
# emulator when it emulates lines; not the tests), and starts the control
# program (pellor2), which connects to the switch monitor on this machine and
# starts it (pellor2 -sm) when none answers. Without a display it starts the
# monitor alone, without a window.
#
# With COM1 or COM2 set in the environment the monitor uses those serial
# devices as they are. Without them (a machine without switch hardware) it
# starts two emulated switch lines on pseudo-terminals, three units in all,
# points COM1 and COM2 at them and every other COM port at a path that does
# not exist, and stops the emulators when no monitor answers any more.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
emulate=false
if [ -z "${COM1:-}" ] && [ -z "${COM2:-}" ]; then
  emulate=true
fi
targets=(pellor2)
if $emulate; then
  targets+=(switch_emulator)
fi
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j"$(nproc)" --target "${targets[@]}"

display=true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case "${QT_QPA_PLATFORM:-}" in
    ""|offscreen*|minimal*) display=false ;;
  esac
fi
if ! $display; then
  echo "No display found: the control program needs one, so only the switch monitor runs,"
  echo "without a window (QT_QPA_PLATFORM=offscreen)."
  export QT_QPA_PLATFORM=offscreen
fi

emulator_pids=()
stop_emulators() {
  for pid in "${emulator_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_emulators EXIT

# Starts one emulated line with the given units; its pty path goes to line_pty.
start_line() {
  local out
  out=$(mktemp)
  build/plain/tests/emulator/switch_emulator --units "$1" >"$out" 2>&1 &
  emulator_pids+=($!)
  for _ in $(seq 50); do
    if grep -q '^pty ' "$out"; then
      line_pty=$(sed -n 's/^pty //p' "$out" | head -n1)
      rm -f "$out"
      return 0
    fi
    sleep 0.1
  done
  echo "The switch emulator did not start:" >&2
  cat "$out" >&2
  rm -f "$out"
  return 1
}

if $emulate; then
  # Sizes as the emulator takes them: inputs x outputs.
  start_line "1:4x8,3:16x16"
  export COM1=$line_pty
  start_line "2:8x4"
  export COM2=$line_pty
  for n in 3 4 5 6 7 8 9 10; do
    export "COM$n=/nonexistent/com$n"
  done
  echo "Emulated switch lines:"
  echo "  COM1=$COM1: unit 1 with 4 inputs, 8 outputs; unit 3 with 16 inputs, 16 outputs"
  echo "  COM2=$COM2: unit 2 with 8 inputs, 4 outputs"
fi

monitor_answers() {
  (exec 3<>/dev/tcp/127.0.0.1/9901) 2>/dev/null
}

if ! $display; then
  echo "Starting the switch monitor; clients connect to TCP port 9901 (try: nc -C 127.0.0.1 9901)."
  # Not exec: the emulators are stopped when the monitor has ended.
  set +e
  build/plain/control/pellor2 -sm
  status=$?
  set -e
  exit "$status"
fi

# The control program keeps its port names (config.dat) in its working
# folder, and a monitor it starts runs there too; both read their manuals
# from help/ below it.
workdir=build/run
mkdir -p "$workdir"
ln -sfn ../../help "$workdir/help"
echo "Starting the control program in $workdir; it starts the switch monitor when none answers."
set +e
(cd "$workdir" && exec ../plain/control/pellor2)
status=$?
set -e
# The monitor that the control program started outlives it on purpose (other
# control programs may use it). The emulated lines are kept for it until it
# ends: its Quit button, or Ctrl-C here ends the emulators.
if $emulate && monitor_answers; then
  echo "The switch monitor is still running; the emulated lines stay up until it quits (Ctrl-C ends them)."
  while monitor_answers; do
    sleep 2
  done
fi
exit "$status"
