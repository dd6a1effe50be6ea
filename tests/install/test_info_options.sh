#!/bin/bash
# --help and --version of pellor2 and lintrop: status 0 and the expected
# first line on standard output, nothing on standard error, no serial port
# opened (COM1 names an emulated line: it is watched for any open and sees
# no command) and no process left behind (the control program would start
# a monitor). As root and as the unprivileged user 65534.
#
# test_info_options.sh <version> <pellor2> <lintrop>
# shellcheck source=tests/install/testlib.sh
source "$(dirname "$0")/testlib.sh"
version=$1 pellor2=$2 lintrop=$3

start_emulator "1:4x4"
export COM1=$emu_pty
# Fresh places: nothing may be read or written there either.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

# Every open of the line's device, from the start of the watch on.
opens=$tmp/opens.log
env "$(tag watch)" inotifywait -m -e open "$emu_pty" >"$opens" 2>&1 &
wait_for 30 "the watch on $emu_pty is set" grep -q 'Watches established' "$opens"

cd "$tmp"
check() {
  local who=$1 first=$2 status=0
  shift 2
  # Bounded: a program that ignored the option would run on.
  timeout 60 env "$(tag run)" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "$who $*: status $status"
  [ "$(head -n1 "$tmp/out")" = "$first" ] || fail "$who $*: first line '$(head -n1 "$tmp/out")', expected '$first'"
  [ ! -s "$tmp/err" ] || fail "$who $*: wrote to standard error: $(cat "$tmp/err")"
  # A process the program started is running by the time it has ended.
  [ -z "$(tagged run)" ] || fail "$who $*: left a process running"
}
users=(self)
[ ${#as_nobody[@]} -eq 0 ] || users+=(nobody)
for who in "${users[@]}"; do
  run=() p=$pellor2 l=$lintrop
  if [ "$who" = nobody ]; then
    run=("${as_nobody[@]}")
    p=$(reachable "$pellor2")
    l=$(reachable "$lintrop")
  fi
  check "$who" "Usage: pellor2 [-sm]" "${run[@]}" "$p" --help
  check "$who" "pellor2 $version" "${run[@]}" "$p" --version
  check "$who" "Usage: lintrop" "${run[@]}" "$l" --help
  check "$who" "lintrop $version" "${run[@]}" "$l" --version
done
[ ! -e "$HOME" ] && [ ! -e "$XDG_CONFIG_HOME" ] || fail "a files folder was made"
[ -z "$(emulator_command log)" ] || fail "commands reached the line: $(emulator_command log)"

# The watch works: the console opens COM1 at its start (and ends at once,
# its input being empty).
env "$(tag run)" "$lintrop" </dev/null >/dev/null 2>&1 || true
wait_for 30 "the console's open of COM1 was seen" grep -q ' OPEN' "$opens"
[ "$(grep -c ' OPEN' "$opens")" -eq 1 ] || fail "COM1 was opened before: $(cat "$opens")"
echo "all information options answered without a port or a process"
