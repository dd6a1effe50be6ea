#!/bin/bash
# Installs what is missing, builds what it starts (the program, and the switch
# emulator when it emulates lines; not the tests), and starts the control
# program (pellor2), which connects to the switch monitor on this machine and
# starts it (pellor2 -sm) when none answers. Without a display that answers it
# starts the monitor alone, without a window.
#
# With COM1 or COM2 set in the environment the monitor uses those serial
# devices as they are. Without them (a machine without switch hardware) it
# starts two emulated switch lines on pseudo-terminals, three units in all,
# points COM1 and COM2 at them and every other COM port at a path that does
# not exist. When a monitor already answers on TCP port 9901 it starts no
# lines: the control program joins that monitor and the lines it watches.
#
# Every process this run starts carries a marker in its environment, and so
# does the monitor that the control program starts detached (it inherits the
# environment). The script lasts as long as that monitor; Ctrl-C, SIGTERM or
# a closed terminal end every marked process and nothing else, so a monitor
# that was running before the run stays. The emulated lines go last: a
# monitor whose line vanished under it would report its units gone.
#
# PELLOR2_BUILD_JOBS sets how many compile jobs the build runs (default: one
# per core); fewer keep a busy machine responsive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

# Unique per run: the script's pid and the start time.
run_mark="PELLOR2_RUN=$$.$(date +%s%N)"

# The run's end must not wait for turns on a busy core: nothing on its way
# out starts a process (where other work keeps every core busy, a fork and
# an exec take tenths of a second, so a poll that starts a command each
# round takes several times the pause it means), and its waits are timed on
# the monotonic clock.

# A pipe that this script holds both ends of: nothing ever arrives in it, so
# a read with a time-out is a pause that starts no process.
exec {pause_fd}<> <(:)
pause() {
  read -r -t "$1" -u "$pause_fd" || true
}

# The monotonic clock (seconds since boot) in hundredths, into now_cs.
read_clock() {
  local up _
  read -r up _ </proc/uptime
  now_cs=$((10#${up/./}))
}

# The state letter and the start time of a process (/proc/<pid>/stat) into
# proc_state and proc_start; fails when there is no such process. The start
# time tells a process from a later one that took its pid over.
read_stat() {
  local line fields
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  # The command name in parentheses may hold blanks and parentheses itself.
  read -r -a fields <<<"${line##*) }"
  proc_state=${fields[0]}
  proc_start=${fields[19]}
}

# Whether a process carries this run's marker. One that has ended but is not
# reaped yet has no environment any more.
has_run_mark() {
  local vars var
  mapfile -d '' -t vars 2>/dev/null <"/proc/$1/environ" || return 1
  for var in "${vars[@]}"; do
    [ "$var" != "$run_mark" ] || return 0
  done
  return 1
}

# The live processes that carry this run's marker, as pid:start words, into
# marked. With "new", only those whose pid no earlier look met: a look at
# every process costs a busy machine tenths of a second.
declare -A looked_at=()
list_marked() {
  local dir pid
  marked=()
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    if [ "${1:-}" = new ] && [ -n "${looked_at[$pid]:-}" ]; then
      continue
    fi
    looked_at[$pid]=1
    if has_run_mark "$pid" && read_stat "$pid"; then
      marked+=("$pid:$proc_start")
    fi
  done
}

# Whether the process of a pid:start word still runs.
still_runs() {
  read_stat "${1%:*}" && [ "$proc_start" = "${1#*:}" ] &&
    [ "$proc_state" != Z ] && [ "$proc_state" != X ]
}

# The emulated lines' pids (start_line).
emulator_pids=()

# The marked processes but the emulated lines (the control program and the
# monitors) into programs, the emulated lines into lines.
split_marked() {
  local word
  programs=()
  lines=()
  for word in "${marked[@]}"; do
    case " ${emulator_pids[*]} " in
      *" ${word%:*} "*) lines+=("$word") ;;
      *) programs+=("$word") ;;
    esac
  done
}

# A signal to each of the given processes (pid:start words) that still runs.
signal_these() {
  local signal=$1 word
  shift
  for word; do
    if still_runs "$word"; then kill "-$signal" "${word%:*}" 2>/dev/null || true; fi
  done
}

# SIGTERM to the given processes, then a wait until they have ended; what is
# left after 15 s is killed. Each ends as its own quit does: the control
# program at once, the monitor after the serial command under way.
end_these() {
  local word deadline
  local -a left=("$@") running
  ((${#left[@]})) || return 0
  signal_these TERM "${left[@]}"
  read_clock
  deadline=$((now_cs + 1500))
  while :; do
    running=()
    for word in "${left[@]}"; do
      if still_runs "$word"; then running+=("$word"); fi
    done
    ((${#running[@]})) || return 0
    left=("${running[@]}")
    read_clock
    ((now_cs < deadline)) || break
    pause 0.02
  done
  signal_these KILL "${left[@]}"
}

end_run() {
  # A second Ctrl-C (or a closed terminal) must not cut the end short and
  # leave the emulated lines running.
  trap '' INT TERM HUP
  trap - EXIT
  list_marked
  split_marked
  end_these "${programs[@]}"
  end_these "${lines[@]}"
  # What started meanwhile: a monitor that a control program launched just
  # before it ended.
  list_marked new
  end_these "${marked[@]}"
  wait 2>/dev/null || true
}

# After the clean-up (which ignores further signals) the script ends by the
# signal itself, so that a calling shell sees the interruption.
on_signal() {
  end_run
  trap - "$1"
  kill -s "$1" $$
}
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP
trap end_run EXIT

# Starts a program of the run in the background with the marker, in the
# folder given first. SIGINT is set back to its default: a background command
# of a script ignores it, and the monitor would inherit that from the control
# program.
start_marked() {
  local dir=$1
  shift
  env --default-signal=INT --chdir="$dir" "$run_mark" "$@" {pause_fd}<&- &
}

emulate=false
if [ -z "${COM1:-}" ] && [ -z "${COM2:-}" ]; then
  emulate=true
fi

# Whether a display that the control program can use answers.
display_answers() {
  if [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local socket=${WAYLAND_DISPLAY:-}
  [ -n "$socket" ] || return 1
  [ "${socket#/}" != "$socket" ] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
  [ -S "$socket" ]
}

# Why the control program cannot run, when it cannot.
no_display=""
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case "${QT_QPA_PLATFORM:-}" in
    ""|offscreen*|minimal*) no_display="No display found" ;;
  esac
else
  case "${QT_QPA_PLATFORM:-}" in
    ""|xcb*|wayland*)
      if ! display_answers; then
        no_display="No display answers at ${DISPLAY:+DISPLAY=$DISPLAY}"
        if [ -n "${WAYLAND_DISPLAY:-}" ]; then
          no_display+="${DISPLAY:+ or }WAYLAND_DISPLAY=$WAYLAND_DISPLAY"
        fi
      fi
      ;;
  esac
fi
display=true
if [ -n "$no_display" ]; then
  display=false
  export QT_QPA_PLATFORM=offscreen
fi

# One connection at the start, not repeated: the monitor sends its units'
# states to every client whenever one connects. What the run finds goes to
# the terminal after the build's output.
joined=false
if (exec 3<>/dev/tcp/127.0.0.1/9901) 2>/dev/null; then
  joined=true
  if $display; then
    note="A switch monitor already answers on TCP port 9901: the control program joins it and the lines it watches"
    if $emulate; then
      note+=", and this run starts no emulated lines"
    fi
    note+="."
  else
    note="$no_display, and a switch monitor already answers on TCP port 9901 (try: nc -C 127.0.0.1 9901): nothing more to start."
  fi
  emulate=false
elif ! $display; then
  note="$no_display: the control program needs one, so only the switch monitor runs, without a window (QT_QPA_PLATFORM=offscreen)."
else
  note=""
fi

targets=(pellor2)
if $emulate; then
  targets+=(switch_emulator)
fi
# Once configured, the build reconfigures itself when needed.
if [ ! -f build/plain/CMakeCache.txt ]; then
  cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/plain -j"${PELLOR2_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
if [ -n "$note" ]; then
  echo "$note"
fi
if $joined && ! $display; then
  exit 0
fi

# Starts one emulated line with the given units; its pty path goes to
# line_pty. The line runs in a session of its own, so that a terminal's
# Ctrl-C does not reach it: it ends after its monitor (end_run).
start_line() {
  local out
  out=$(mktemp)
  start_marked . setsid build/plain/tests/emulator/switch_emulator --units "$1" >"$out" 2>&1
  emulator_pids+=($!)
  # Up to 30 s: a start takes a while on a busy machine.
  for _ in $(seq 300); do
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

# Waits for a child in the background: unlike a command in the foreground, a
# wait gives way to the signal traps at once. Its status goes to status.
wait_child() {
  set +e
  wait "$1"
  status=$?
  set -e
}

if ! $display; then
  echo "Starting the switch monitor; clients connect to TCP port 9901 (try: nc -C 127.0.0.1 9901). Ctrl-C ends it."
  start_marked . build/plain/control/pellor2 -sm
  wait_child $!
  exit "$status"
fi

# The control program keeps its port names (config.dat) in its working
# folder, and a monitor it starts runs there too; both read their manuals
# from help/ below it.
workdir=build/run
mkdir -p "$workdir"
ln -sfn ../../help "$workdir/help"
echo "Starting the control program in $workdir; it starts the switch monitor when none answers."
start_marked "$workdir" "$PWD/build/plain/control/pellor2"
wait_child $!

# The monitors the control program started (one, unless it was quit and
# launched again) outlive it on purpose: other control programs may use them.
# The run, and the emulated lines with it, last until they quit.
list_marked
split_marked
if ((${#programs[@]})); then
  also=""
  if $emulate; then
    also=" and the emulated lines"
  fi
  echo "The switch monitor keeps running for other control programs; this script waits until it quits (its Quit button). Ctrl-C ends it$also."
  for word in "${programs[@]}"; do
    while still_runs "$word"; do
      sleep 1 &
      wait $! || true
    done
  done
fi
exit "$status"
