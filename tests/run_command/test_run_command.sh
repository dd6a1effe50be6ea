#!/bin/bash
# The README's run command (tools/run.sh) as a user meets it, on a virtual X
# server: a second run joins the running monitor and starts no lines of its
# own; an idle client gets no state bursts while the script waits for its
# monitor; Ctrl-C (to the script's process group, as a terminal sends it),
# SIGTERM and SIGHUP (to the script alone) end every process of that run,
# the monitor that its control program started detached included, and
# nothing of another run: while the monitor refreshes a unit, within 2 s
# and with no unit reported gone, also when Ctrl-C comes twice; a display
# that does not answer leaves the monitor running alone. A failure names
# each tagged process that the last looks found, also one that ended just
# before the failure's own listing.
#
# Needs TCP port 9901 to itself (ctest gives it a network namespace of its
# own); exits 77 (skipped) when something else already listens there.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)

# Every run carries a tag of this test in its environment, so its processes
# (the monitor that the control program starts detached too) can be listed
# independently of the script's own bookkeeping.
tag_var=RUN_COMMAND_TEST
# The monotonic clock (seconds since boot) in centiseconds, into clock.
read_clock() {
  local up _
  read -r up _ </proc/uptime
  clock=$((10#${up/./}))
}
now_cs() {
  read_clock
  echo "$clock"
}
began=$(now_cs)
# A pipe that nothing is ever written to: a read from it with a time-out is
# a pause that starts no process, for polls that time an end on busy cores.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" || true; }
# Each look that finds a tagged process notes it in $tmp/seen: when (in
# centiseconds), the run, its pid, its start time and its command line. A
# failure lists from these what the last looks found, with the command line
# each had when first seen: a process may end between the look that saw it
# and the failure's own listing.
tagged() {
  local pid now stat
  local -a found args
  mapfile -t found < <(grep -lsxzF -- "$tag_var=$tmp:$1" /proc/[0-9]*/environ | cut -d/ -f3 || true)
  now=$(($(now_cs) - began))
  for pid in "${found[@]}"; do
    echo "$pid"
    { read -r stat <"/proc/$pid/stat"; } 2>/dev/null || continue
    read -r -a stat <<<"${stat##*) }"
    args=()
    mapfile -d '' -t args 2>/dev/null <"/proc/$pid/cmdline" || true
    echo "$now $1 $pid ${stat[19]} ${args[*]}" >>"$tmp/seen"
  done
}
# Tagged processes of one run whose command line (arguments joined by
# blanks) matches a pattern.
tagged_cmd() {
  local pid cmd
  for pid in $(tagged "$1"); do
    cmd=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
    # shellcheck disable=SC2053  # the pattern is meant to match
    [[ $cmd == $2 ]] && echo "$pid"
  done
  return 0
}
none_tagged() { [ -z "$(tagged "$1")" ]; }
has_tagged_cmd() { [ -n "$(tagged_cmd "$1" "$2")" ]; }
group_leader() { [ "$(ps -o pgid= -p "$1" | tr -d ' ')" = "$1" ]; }
listening() { [ -n "$(ss -Hltn 'sport = :9901')" ]; }
# Bytes a process has read so far: for an emulated line, after its start,
# the commands it received.
read_bytes() { sed -n 's/^rchar: //p' "/proc/$1/io" 2>/dev/null; }
read_past() { (($(read_bytes "$1") >= $2)); }

xvfb_pid=""
cleanup() {
  local pids
  pids=$(grep -lsF -- "$tag_var=$tmp:" /proc/[0-9]*/environ | cut -d/ -f3 || true)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The runs' scripts, each the leader of a session of its own (start_run).
sessions=()
fail() {
  echo "FAIL: $*" >&2
  # Where each process of the runs waits: a run whose log stays empty has
  # not reached its build (the dependency check, the display check, the
  # probe of port 9901). The whole tree of each run's session is shown, and
  # every tagged process outside it (the emulated lines have sessions of
  # their own): a process that has ended but is not reaped yet, or one in
  # the middle of starting, has no environment to find its tag in.
  local pids sids
  pids=$(grep -lsF -- "$tag_var=$tmp:" /proc/[0-9]*/environ | cut -d/ -f3 | paste -sd, || true)
  sids=$(IFS=,; echo "${sessions[*]}")
  if [ -n "$pids$sids" ]; then
    ps --forest -o pid,ppid,pgid,sid,stat,etimes,wchan:24,args ${pids:+-p "$pids"} ${sids:+-s "$sids"} >&2 || true
  fi
  if [ -s "$tmp/seen" ]; then
    echo "What the last looks (within 1 s of the last) found tagged: run, pid," \
      "seen first and last (s after the test began), command line when first seen:" >&2
    # A process caught between its fork and its exec has no command line
    # yet: the first one it shows is kept.
    awk '{ key = $2 " " $3 " " $4
           cmd = $0
           for (i = 1; i <= 4; i++) sub(/^[^ ]* /, "", cmd)
           if (!(key in first)) {
             first[key] = $1
             order[++n] = key
           }
           if (command[key] == "") command[key] = cmd
           last[key] = $1
           if ($1 > latest) latest = $1 }
         END { for (i = 1; i <= n; i++) {
                 key = order[i]
                 if (last[key] < latest - 100) continue
                 split(key, k, " ")
                 printf "  %s %s %.2f %.2f %s\n", k[1], k[2], first[key] / 100, last[key] / 100, command[key]
               } }' "$tmp/seen" >&2
  fi
  for log in "$tmp"/*.log; do
    [ -e "$log" ] || continue
    echo "--- $(basename "$log")" >&2
    tail -n 30 "$log" >&2
  done
  exit 1
}

# wait_for seconds what command...: polls the command until it succeeds.
# The run whose pid is in awaited must not end meanwhile.
awaited=""
# Gone, or a zombie; a look that starts no process, so that a poll keeps
# its pace on busy cores.
ended() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}
wait_for() {
  local end=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    ((SECONDS < end)) || fail "$what"
    if [ -n "$awaited" ] && ended "$awaited"; then
      fail "$what: the run ended"
    fi
    sleep 0.2
  done
}

if listening; then
  echo "TCP port 9901 is in use on this machine; skipped." >&2
  exit 77
fi

# A user of its own: fresh options, with both scan periods off, so that after
# the first full scan nothing but a client's own connection makes the monitor
# send states.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY COM1 COM2
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quenlor" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/Quenlor/Pellor2K.ini" <<'EOF'
[defaults]
sm\options\fullscan=0
sm\options\knownscan=0
EOF

# -noreset: by default the server resets when its last client leaves, as it
# does here between the runs, and a client that connects during the reset
# can wait forever for its answer (seen on busy machines: the next run found
# no display, or its control program hung before its first window).
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$tmp/display" 2>"$tmp/xvfb.err" {pause_fd}<&- &
xvfb_pid=$!
wait_for 60 "the virtual X server started" grep -q '[0-9]' "$tmp/display"
DISPLAY=":$(tr -dc 0-9 <"$tmp/display")"
export DISPLAY

# start_run name [VAR=value...]: the script in a session and process group of
# its own with SIGINT at its default (a background command of a script would
# ignore it), as a terminal's foreground job has it. The pid goes to run_pid.
start_run() {
  local name=$1
  shift
  (cd "$repo" && exec env --default-signal=INT "$tag_var=$tmp:$name" "$@" \
     setsid bash tools/run.sh {pause_fd}<&-) >"$tmp/$name.log" 2>&1 &
  run_pid=$!
  sessions+=("$run_pid")
  awaited=$run_pid
  wait_for 30 "$name runs in a process group of its own" group_leader "$run_pid"
}

# expect_end name pid signal: the run has left no process and ended by the
# signal (the shell reports 128 + its number).
expect_end() {
  awaited=""
  wait_for 60 "$1 left no process after SIG$3" none_tagged "$1"
  local status=0
  wait "$2" || status=$?
  [ "$status" -eq $((128 + $(kill -l "$3"))) ] || fail "$1 ended with status $status after SIG$3"
}

# start_display_run name: a run on the virtual display that starts emulated
# lines and, through its control program, the monitor; the control
# program's pid goes to control, the monitor's to monitor, the COM1 line's
# to com1 and what that line had read before the monitor started to
# com1_read.
start_display_run() {
  start_run "$1"
  wait_for 240 "$1 emulates its lines" grep -q '^Emulated switch lines' "$tmp/$1.log"
  com1=$(tagged_cmd "$1" '*switch_emulator --units 1:4x8,3:16x16 ')
  [ -n "$com1" ] || fail "$1 has no emulated COM1 line"
  com1_read=$(read_bytes "$com1")
  wait_for 120 "$1: the monitor listens on port 9901" listening
  monitor=$(tagged_cmd "$1" '*/pellor2 -sm ')
  [ -n "$monitor" ] || fail "the monitor on port 9901 is not that of $1"
  control=$(tagged_cmd "$1" '*/pellor2 ')
  [ -n "$control" ] || fail "the control program of $1 is not running"
  lines=$(tagged_cmd "$1" '*switch_emulator *')
  [ "$(echo "$lines" | wc -w)" -eq 2 ] || fail "$1 has not two emulated lines"
  # A terminal's Ctrl-C goes to the script's process group: a line there
  # would end before the monitor that uses it.
  for pid in $lines; do
    [ "$(ps -o pgid= -p "$pid" | tr -d ' ')" != "$run_pid" ] ||
      fail "$1: an emulated line is in the script's process group"
  done
}

start_display_run run1
run1=$run_pid

# --- a second run joins that monitor; Ctrl-C ends only what it started
start_run run2
run2=$run_pid
wait_for 120 "the second run says that it joins the running monitor" \
  grep -q 'already answers on TCP port 9901' "$tmp/run2.log"
wait_for 60 "the second run's control program started" has_tagged_cmd run2 '*/pellor2 '
[ -z "$(tagged_cmd run2 '*switch_emulator *')" ] || fail "the second run started emulated lines"
! grep -q '^Emulated switch lines' "$tmp/run2.log" || fail "the second run announces emulated lines"
kill -INT -- "-$run2"
expect_end run2 "$run2" INT
awaited=$run1
if ! kill -0 "$monitor" 2>/dev/null || ! listening; then
  fail "Ctrl-C of the second run ended the first run's monitor"
fi
[ "$(tagged_cmd run1 '*switch_emulator *' | wc -l)" -eq 2 ] || fail "Ctrl-C of the second run ended the first run's lines"

# --- the first run's control program ends; the script waits for the monitor
# without touching its port: an idle client hears the states once when it
# connects (or when a scan finds unit 1), and then at most once more, at the
# end of the first full scan
kill -TERM "$control"
wait_for 60 "the first run waits for its monitor" grep -q 'keeps running' "$tmp/run1.log"
exec 4<>/dev/tcp/127.0.0.1/9901
unit1='01:(c1;s1;'
first=false
end=$((SECONDS + 60))
while ((SECONDS < end)); do
  if IFS= read -r -t 1 line <&4 && [[ $line == "$unit1"* ]]; then
    first=true
    break
  fi
done
$first || fail "an idle client heard nothing of unit 1 within 60 s"
repeats=0
end=$((SECONDS + 7))
while ((SECONDS < end)); do
  if IFS= read -r -t 1 line <&4 && [[ $line == "$unit1"* ]]; then
    repeats=$((repeats + 1))
  fi
done
exec 4<&-
[ "$repeats" -le 1 ] || fail "an idle client heard unit 1 $repeats more times within 7 s, with no scan period running"

# --- SIGTERM to the waiting script ends its monitor and lines
kill -TERM "$run1"
expect_end run1 "$run1" TERM
! listening || fail "port 9901 still listens after SIGTERM"

# --- Ctrl-C (the control program still runs), SIGTERM and SIGHUP to the
# script while the monitor refreshes the 16 x 16 unit: the monitor ends
# after the serial command under way and before its lines, so a client that
# stays connected until the monitor closes the link hears of no unit gone
for sig in INT TERM HUP; do
  name=end_$sig
  start_display_run "$name"
  # Kept in the background until the monitor closes the link.
  exec 5<>/dev/tcp/127.0.0.1/9901
  cat <&5 >"$tmp/$name.client" &
  client=$!
  exec 5<&-
  # Unit 1's probe and refresh (147 bytes), address 2's six RU (36), unit
  # 3's RU, GM and GB (18) and four of its sixteen AT (36): several seconds
  # of its refresh are still to go.
  wait_for 120 "$name: the monitor refreshes unit 3" read_past "$com1" $((com1_read + 237))
  run_processes="$run_pid $(tagged "$name")"
  sent=$(now_cs)
  if [ "$sig" = INT ]; then
    kill -INT -- "-$run_pid"
    # Pressed again while the run ends: the end goes on to the lines.
    pause 0.05
    kill -INT -- "-$run_pid" 2>/dev/null || true
  else
    kill "-$sig" "$run_pid"
  fi
  # The round of polls in which each process was first seen ended. Once
  # those are gone, a process of the run that started after the list above
  # was made counts too.
  declare -A gone=()
  round=0
  while :; do
    left=false
    for pid in $run_processes; do
      [ -z "${gone[$pid]:-}" ] || continue
      if ended "$pid"; then gone[$pid]=$round; else left=true; fi
    done
    read_clock
    if ! $left; then
      # Timed before the look, which takes a while itself.
      took=$(((clock - sent) * 10))
      late=$(tagged "$name")
      [ -n "$late" ] || break
      run_processes+=" $late"
    fi
    ((clock - sent < 6000)) || fail "$name: the run still runs 60 s after SIG$sig"
    pause 0.02
    round=$((round + 1))
  done
  echo "SIG$sig: the run's processes ended within $took ms"
  ((took <= 2000)) || fail "$name: the run's processes ended $took ms after SIG$sig"
  for pid in $lines; do
    ((${gone[$monitor]} <= ${gone[$pid]})) || fail "$name: an emulated line ended before the monitor"
  done
  unset gone
  expect_end "$name" "$run_pid" "$sig"
  ! listening || fail "port 9901 still listens after SIG$sig"
  wait_for 30 "$name: the monitor closed the client's link" ended "$client"
  wait "$client" || true
  grep -q '^01:(c1;s1;' "$tmp/$name.client" || fail "$name: the client heard nothing of unit 1"
  ! grep -q '^02:' "$tmp/$name.client" || fail "$name: the client heard of a unit gone"
done

# --- a display that does not answer: the monitor alone, until Ctrl-C
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
  n=$((n + 1))
done
start_run run4 "DISPLAY=:$n"
run4=$run_pid
wait_for 120 "an unreachable display is reported" grep -q "^No display answers at DISPLAY=:$n" "$tmp/run4.log"
wait_for 120 "the monitor runs alone" listening
[ -n "$(tagged_cmd run4 '*/pellor2 -sm ')" ] || fail "the monitor on port 9901 is not that of run4"
[ -z "$(tagged_cmd run4 '*/pellor2 ')" ] || fail "the control program started without a display"
! grep -qi 'could not connect' "$tmp/run4.log" || fail "a program tried the unreachable display"
kill -INT -- "-$run4"
expect_end run4 "$run4" INT
! listening || fail "port 9901 still listens after Ctrl-C"
echo "run command: all cases passed in ${SECONDS} s"
