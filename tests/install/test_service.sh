#!/bin/bash
# The package's service under a real systemd: a fresh Debian 12 (debootstrap,
# kept in the build folder for the next run) booted with systemd-nspawn, in a
# network of its own, with an emulated serial line bound in as a device. In
# it the package is installed with apt, as a site would, and the service's
# life is followed: not enabled nor started by the installation; enabled
# and started, it runs as an account of its own in dialout, opens the line the
# environment file names (a pseudo-terminal, allowed by a drop-in as the
# file says) and serves its units' 01 lines; its exposure as systemd rates
# it; the IP lines of a drop-in keep out a client from another address
# (where systemd can load BPF programs); stopped, it ends with status 0;
# killed, systemd starts it again; started while another program holds its
# TCP port, it fails saying why and is started again until it serves; a
# purge leaves neither its state folder nor its environment file.
#
# Skipped (77), saying why, only where no container can be booted here.
#
# test_service.sh <build folder> <version>
# shellcheck source=tests/install/testlib.sh
source "$(dirname "$0")/testlib.sh"
build=$1 version=$2
skip() {
  echo "skipped: $*" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "booting a container needs root"
for tool in debootstrap systemd-nspawn nsenter; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/install-deps.sh installs it)"
done
[ -d /sys/fs/cgroup/unified ] || [ "$(stat -fc %T /sys/fs/cgroup)" = cgroup2fs ] \
  || skip "no cgroup v2 hierarchy for the container's systemd"
started=$SECONDS

build_package "$build" "$version"

# --- the Debian 12 root, made once and kept in the build folder, with the
# packages that the package depends on downloaded into its apt cache (the
# container has no network)
cache=$build/debian12-root
exec 9>"$cache.lock"
flock 9
if [ ! -e "$cache/.complete" ]; then
  rm -rf "$cache"
  echo "making a Debian 12 root in $cache (debootstrap; once per build folder)"
  debootstrap --variant=minbase --include=systemd-sysv bookworm "$cache" http://deb.debian.org/debian \
    >"$tmp/debootstrap.log" 2>&1 || fail "debootstrap: $(tail -n 20 "$tmp/debootstrap.log")"
  touch "$cache/.complete"
fi
in_root() { # runs a command in the cached root, with the host's network
  systemd-nspawn -q -D "$cache" --register=no --keep-unit --bind-ro="$deb:/root/pellor2.deb" \
    env DEBIAN_FRONTEND=noninteractive "$@" </dev/null
}
download() { in_root apt-get install -y -q --download-only --no-install-recommends /root/pellor2.deb; }
# A root kept long enough lists versions that the mirror has replaced.
if ! download >"$tmp/download.log" 2>&1; then
  if ! in_root apt-get update -q >"$tmp/download.log" 2>&1 || ! download >"$tmp/download.log" 2>&1; then
    fail "the package's dependencies could not be downloaded: $(tail -n 20 "$tmp/download.log")"
  fi
fi
root=$tmp/root
cp -a "$cache" "$root"
flock -u 9
prepared=$SECONDS

# --- the emulated line, a device of the group dialout as serial devices are
start_emulator "1:4x4"
chgrp dialout "$emu_pty"
chmod 660 "$emu_pty"
line=/dev/emulated-line

# --- boot
# The host's PID 1 is not systemd: the container registers nowhere and
# stays in this cgroup. Its systemd gets the unified hierarchy and may load
# BPF programs (device and IP filters).
SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 env "$(tag nspawn)" systemd-nspawn -q -D "$root" -b \
  --register=no --keep-unit --private-network --console=read-only \
  --capability=CAP_BPF,CAP_NET_ADMIN --system-call-filter=bpf \
  --bind-ro="$deb:/root/pellor2.deb" --bind="$emu_pty:$line" >"$tmp/boot.log" 2>&1 </dev/null &
nspawn=$!
leader=
# The container's PID 1, a descendant of systemd-nspawn.
find_leader() {
  kill -0 "$nspawn" 2>/dev/null || skip "no container boots here: $(tail -n 30 "$tmp/boot.log")"
  local pid child
  for pid in $(pgrep -P "$nspawn"); do
    for child in $pid $(pgrep -P "$pid"); do
      [ "$(cat "/proc/$child/comm" 2>/dev/null)" = systemd ] && leader=$child && return 0
    done
  done
  return 1
}
stop_container() {
  [ -n "${nspawn:-}" ] || return 0
  # A clean power-off, else the container's PID 1 is ended, and every
  # process of its PID namespace with it.
  kill -TERM "$nspawn" 2>/dev/null || true
  local end=$((SECONDS + 30))
  while kill -0 "$nspawn" 2>/dev/null && ((SECONDS < end)); do sleep 0.2; done
  if kill -0 "$nspawn" 2>/dev/null; then
    [ -z "$leader" ] || kill -KILL "$leader" 2>/dev/null || true
    kill -KILL "$nspawn" 2>/dev/null || true
  fi
  wait "$nspawn" 2>/dev/null || true
  nspawn=
}
trap 'stop_container; cleanup' EXIT
# A test ended from outside (ctest's time limit) takes the container along.
trap 'exit 143' TERM INT HUP
wait_for 60 "the container started systemd" find_leader
# A command in the container, as root, with a plain environment.
ctr() { nsenter -t "$leader" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
wait_for 60 "the container's systemd listens" ctr test -S /run/systemd/private
state=$(ctr timeout 120 systemctl is-system-running --wait 2>&1) || true
case $state in
  running) ;;
  # A unit of the bare system failed: no fault of the package's.
  degraded) echo "the container booted degraded: $(ctr systemctl --failed --no-legend 2>&1)" ;;
  *) skip "the container did not boot: $state
$(tail -n 30 "$tmp/boot.log")" ;;
esac
booted=$SECONDS

show() { ctr systemctl show pellor2 -P "$1"; }
# A failure shows the service's last log lines too.
fail() {
  echo "FAIL: $*" >&2
  echo "the service's log:" >&2
  ctr journalctl -u pellor2 --no-pager -n 30 >&2 2>&1 || true
  exit 1
}

# --- installed with apt (offline: from the downloaded packages)
ctr apt-get install -y -q --no-install-recommends /root/pellor2.deb >"$tmp/apt.log" 2>&1 \
  </dev/null || fail "apt install: $(tail -n 20 "$tmp/apt.log")"
installed=$SECONDS
[ "$(ctr systemctl is-enabled pellor2 2>&1)" = disabled ] || fail "enabled by the installation: $(ctr systemctl is-enabled pellor2 2>&1)"
[ "$(show ActiveState)" = inactive ] || fail "started by the installation: $(show ActiveState)"
# systemd's path of the unit belongs to the package.
ctr dpkg -S "$(show FragmentPath)" >/dev/null 2>&1 || fail "dpkg -S finds no package for $(show FragmentPath)"

# --- as a site sets it up: the line in the environment file, and a drop-in
# that allows a pseudo-terminal as the file says
ctr sh -c "echo COM1=$line >>/etc/default/pellor2"
# Settings the file's comments warn of: a comment after a value, quotes
# and a variable.
# shellcheck disable=SC2016  # the file's own text
ctr sh -c 'printf "%s\n" "COM2=/dev/ttyUSB9 # the second adapter" "COM3=\"/dev/ttyS0\" \$HOME" >>/etc/default/pellor2'
dropin=/etc/systemd/system/pellor2.service.d
ctr mkdir -p "$dropin"
ctr sh -c "printf '[Service]\nDeviceAllow=char-pts rw\n' >$dropin/line.conf"
ctr systemctl daemon-reload

# client: prints the state lines that a client in the container (bash)
# gets within 30 s, until unit 1's.
client() {
  # shellcheck disable=SC2016  # expanded by the client's shell
  ctr timeout 30 bash -c 'exec 3<>/dev/tcp/127.0.0.1/9901 || exit 1
    while IFS= read -r line <&3; do
      echo "$line"
      [[ $line == "01:(c1;s1;"* ]] && exit 0
    done' 2>&1 || true
}
serves() { [[ $(client) == *"01:(c1;s1;"* ]]; }

ctr systemctl enable --now pellor2 2>/dev/null || fail "systemctl enable --now"
[ "$(show ActiveState)" = active ] || fail "not active after start: $(show ActiveState)"
pid=$(show MainPID)
# systemd reports the process before it has become the monitor (still
# root, setting up its sandbox).
runs_monitor() { [ "$(ctr cat "/proc/$pid/comm" 2>/dev/null)" = pellor2 ]; }
wait_for 30 "the service's process became the monitor" runs_monitor
status=$(ctr cat "/proc/$pid/status")
uid=$(awk '/^Uid:/ { print $2 }' <<<"$status")
[ "$uid" -ne 0 ] || fail "the monitor runs as root"
dialout=$(ctr getent group dialout | cut -d: -f3)
[[ " $(awk '/^Groups:/ { $1 = ""; print }' <<<"$status") " == *" $dialout "* ]] \
  || fail "the monitor is not in dialout: $(grep Groups: <<<"$status")"
wait_for 120 "a client in the container got unit 1's 01 line" serves

# The exposure as systemd rates the running unit.
exposure=$(ctr systemd-analyze security pellor2 --no-pager 2>&1 | sed -n 's/^→ Overall exposure level for pellor2.service: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "no exposure figure: $(ctr systemd-analyze security pellor2 --no-pager 2>&1 | tail -n 5)"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "exposure $exposure, more than 2.0"
echo "exposure: $exposure"

# --- the IP lines of the unit in a drop-in, with the accounting that shows
# whether systemd could load its BPF programs
ctr sh -c "printf '[Service]\nIPAddressDeny=any\nIPAddressAllow=127.0.0.1\nIPAccounting=yes\n' >$dropin/clients.conf"
ctr systemctl daemon-reload
ctr systemctl restart pellor2 || fail "restart with the IP lines"
wait_for 120 "127.0.0.1 was served with the IP lines" serves
if [[ $(show IPIngressBytes) =~ ^[0-9]+$ ]]; then
  # The monitor knows unit 1 by now and greets every client with its line
  # at once. A client from 127.0.0.2 (this machine's netcat in the
  # container's network: a connection to any loopback address would come
  # from 127.0.0.1).
  out=$(nsenter -t "$leader" -n timeout 10 nc -s 127.0.0.2 127.0.0.1 9901 </dev/null 2>&1 || true)
  [[ $out != *"01:("* ]] || fail "a client from 127.0.0.2 was served: $out"
  echo "IP lines: 127.0.0.1 served, 127.0.0.2 kept out"
else
  echo "systemd cannot load BPF programs here (IPIngressBytes=$(show IPIngressBytes)): the IP lines were not checked"
fi
ctr rm "$dropin/clients.conf"
ctr systemctl daemon-reload

# --- the journal says what became of every COM port it watches, with the
# values as systemd read them: a comment after a value is part of it, a
# variable is not replaced
said_ports() { ctr journalctl -u pellor2 --no-pager -o cat | grep '^COM' | sort -u; }
said_com4() { said_ports | grep -q '^COM4 '; }
wait_for 60 "the journal said what became of COM4" said_com4
ports=$(said_ports)
settled="; not tried again until the monitor restarts"
absent="does not exist (No such file or directory)$settled"
for expected in "COM1 ($line): opened" "COM2 (/dev/ttyUSB9 # the second adapter): $absent" \
  "COM3 (/dev/ttyS0\$HOME): $absent" "COM4 (/nonexistent/COM4): $absent"; do
  grep -qxF "$expected" <<<"$ports" || fail "the journal does not say \"$expected\": $ports"
done

# --- stop: success and status 0
ctr systemctl stop pellor2 || fail "systemctl stop"
[ "$(show Result)" = success ] || fail "stop: Result=$(show Result)"
[ "$(show ExecMainStatus)" = 0 ] || fail "stop: status $(show ExecMainStatus)"

# --- killed: systemd starts it again, and it accepts clients (the line a
# killed holder leaves exclusive is not looked at)
ctr systemctl start pellor2 || fail "systemctl start"
pid=$(show MainPID)
# shellcheck disable=SC2016  # expanded by the container's shell
ctr sh -c 'kill -KILL "$0"' "$pid"
restarted() { [ "$(show ActiveState)" = active ] && [ "$(show MainPID)" != "$pid" ] && [ "$(show MainPID)" != 0 ]; }
wait_for 60 "systemd started the killed monitor again" restarted
[ "$(show NRestarts)" -ge 1 ] || fail "NRestarts=$(show NRestarts)"
accepts() { ctr timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/9901' 2>/dev/null; }
wait_for 60 "the restarted monitor accepts clients" accepts

# --- a device it may not open: the reason, and no group named by the id
# its own user namespace shows for dialout ("nogroup")
chmod 600 "$emu_pty"
ctr systemctl restart pellor2 || fail "restart with the line closed to it"
denied="COM1 ($line): cannot be opened: Permission denied (join the group that owns the device)$settled"
said_denied() { ctr journalctl -u pellor2 --no-pager -o cat | grep -qxF "$denied"; }
wait_for 30 "the journal said: $denied" said_denied
chmod 660 "$emu_pty"

# --- its TCP port held when it starts (a monitor started by hand, any
# program): the unit fails, says why in the journal and is started again
# until the port is free; then it serves and scans as after a normal start
ctr systemctl stop pellor2 || fail "systemctl stop before holding the port"
since=$(ctr date +%s)
env "$(tag holder)" nsenter -t "$leader" -n nc -4 -l 9901 </dev/null >/dev/null 2>&1 &
holder=$!
holds() { nsenter -t "$leader" -n ss -Hltn 'sport = :9901' | grep -q .; }
wait_for 10 "the port was held" holds
ctr systemctl start pellor2 || fail "systemctl start with the port held"
refusals() { ctr journalctl -u pellor2 --no-pager -o cat --since "@$since" | grep -c "^Cannot listen on TCP port 9901: Address already in use" || true; }
# Twice: the failure after a restart is retried as well.
refused_twice() {
  [ "$(refusals)" -ge 2 ] && { [ "$(show SubState)" = auto-restart ] || [ "$(show ActiveState)" = failed ]; }
}
wait_for 60 "the held port made the monitor fail, say why and restart, twice" refused_twice
[ "$(show Result)" = exit-code ] || fail "held port: Result=$(show Result)"
kill "$holder"
wait "$holder" 2>/dev/null || true
freed=$SECONDS
wait_for 60 "a client got unit 1's 01 line once the port was free" serves
echo "held port: refused $(refusals) times; served $((SECONDS - freed)) s after the port was free"

# --- purge: stopped, and nothing of the site's service left
ctr apt-get purge -y -q pellor2 >"$tmp/purge.log" 2>&1 </dev/null || fail "apt purge: $(tail -n 20 "$tmp/purge.log")"
[ "$(show ActiveState)" = inactive ] || fail "still $(show ActiveState) after the purge"
for f in /var/lib/pellor2 /var/lib/private/pellor2 /etc/default/pellor2; do
  ! ctr test -e "$f" || fail "$f is left after the purge"
done
# The link that enabled it goes too.
links=$(ctr find /etc/systemd/system -name pellor2.service 2>&1)
[ -z "$links" ] || fail "left after the purge: $links"

echo "service checked under systemd: root and package $((prepared - started)) s, boot $((booted - prepared)) s," \
  "apt install $((installed - booted)) s, service $((SECONDS - installed)) s"
