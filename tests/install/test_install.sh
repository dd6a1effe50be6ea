#!/bin/bash
# The installed tree (cmake --install with DESTDIR), and the switch monitor
# started from it exactly as the installed systemd unit says: its ExecStart=,
# Environment= and EnvironmentFile= lines (read from the unit, not copied),
# its working and state folders and its account (DynamicUser= as the user
# 65534, SupplementaryGroups= as given), against an emulated line that
# belongs to the group dialout as a serial device does. A client gets the
# units' 01 lines; SIGTERM ends the monitor with status 0. Also: the unit
# passes systemd-analyze verify (where it exists), the installed programs
# find their manuals from any folder, and the desktop entry starts the
# control program in its one folder.
#
# Needs TCP port 9901 to itself (ctest gives it a network namespace of its
# own); exits 77 (skipped) when something else already listens there.
#
# test_install.sh <build folder> <version>
# shellcheck source=tests/install/testlib.sh
source "$(dirname "$0")/testlib.sh"
build=$1 version=$2
listening() { [ -n "$(ss -Hltn 'sport = :9901')" ]; }
if listening; then
  echo "TCP port 9901 is in use on this machine; skipped." >&2
  exit 77
fi

root=$tmp/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 \
  || fail "cmake --install: $(cat "$tmp/install.log")"

# --- the tree: every file where Debian has it, readable by everyone
for f in "${installed_files[@]}"; do
  [ -f "$root/$f" ] || fail "not installed: /$f"
done
for f in usr/bin/pellor2 usr/bin/lintrop; do
  [ "$(stat -c %a "$root/$f")" = 755 ] || fail "/$f has mode $(stat -c %a "$root/$f")"
done
bad=$(find "$root" -mindepth 1 \( -type d ! -perm 755 \) -o \( -type f ! -path '*/usr/bin/*' ! -perm 644 \))
[ -z "$bad" ] || fail "wrong modes: $bad"
[ "$(file -b --mime-type "$root/usr/share/icons/hicolor/48x48/apps/pellor2.png")" = image/png ] \
  || fail "the icon is no PNG"

# --- the installed programs, as an unprivileged user from any folder: the
# version, and the manuals from the share folder unless the working folder
# has its own
mkdir -p "$tmp/anywhere" "$tmp/own/help"
cd "$tmp/anywhere"
out=$("${as_nobody[@]}" "$root/usr/bin/pellor2" --version) || fail "installed pellor2 --version failed"
[ "$out" = "pellor2 $version" ] || fail "installed pellor2 --version: $out"
out=$("${as_nobody[@]}" "$root/usr/bin/lintrop" --version) || fail "installed lintrop --version failed"
[ "$out" = "lintrop $version" ] || fail "installed lintrop --version: $out"
manuals() { "${as_nobody[@]}" "$root/usr/bin/pellor2" --help | sed -n 's/^  manuals *//p'; }
[ "$(manuals)" = "$root/usr/share/pellor2/help" ] || fail "manuals looked for in $(manuals)"
cd "$tmp/own"
[ "$(manuals)" = "$tmp/own/help" ] || fail "a working folder's help comes first, not $(manuals)"
cd "$tmp"

# --- the desktop entry: valid, and started by a launcher (gio, which reads
# Exec= by the freedesktop.org desktop-entry rules) it runs pellor2 in the user's data
# folder, from wherever it is started; a stand-in pellor2 notes its folder
desktop=$root/usr/share/applications/pellor2.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
fi
[ "$(sed -n 's/^Icon=//p' "$desktop")" = pellor2 ] || fail "the entry's icon is not the installed one"
if command -v gio >/dev/null; then
  mkdir -p "$tmp/fakebin"
  # shellcheck disable=SC2016  # expanded by the stand-in
  printf '#!/bin/sh\npwd >"$FOLDER_NOTE.tmp" && mv "$FOLDER_NOTE.tmp" "$FOLDER_NOTE"\n' >"$tmp/fakebin/pellor2"
  chmod 755 "$tmp/fakebin/pellor2"
  launch() { # note-file, then VAR=value...
    (cd "$tmp/anywhere" && env -i "$(tag desktop)" PATH="$tmp/fakebin:/usr/bin:/bin" \
       FOLDER_NOTE="$1" "${@:2}" gio launch "$desktop") || fail "gio launch failed"
    wait_for 30 "the desktop entry started pellor2" test -s "$1"
  }
  home="$tmp/a home"
  launch "$tmp/note1" HOME="$home"
  [ "$(cat "$tmp/note1")" = "$home/.local/share/pellor2" ] || fail "from the menu in $(cat "$tmp/note1")"
  launch "$tmp/note2" HOME="$home" XDG_DATA_HOME="$tmp/data"
  [ "$(cat "$tmp/note2")" = "$tmp/data/pellor2" ] || fail "with XDG_DATA_HOME in $(cat "$tmp/note2")"
fi

# --- the unit
unit=$root$unitdir/pellor2.service
# The values of one key of the [Service] section, one a line, in order.
service() {
  awk -v key="$1" '/^\[/ { section = $0; next }
    section == "[Service]" && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$unit"
}
if command -v systemd-analyze >/dev/null; then
  # Verified as installed: only the program's path lies below DESTDIR here,
  # and the lines that limit clients are checked uncommented too.
  exec_path=$(service ExecStart | awk '{ print $1 }')
  mkdir -p "$tmp/verify"
  sed "s#^ExecStart=$exec_path#ExecStart=$root$exec_path#" "$unit" >"$tmp/verify/pellor2.service"
  sed 's/^#\(IPAddress\(Allow\|Deny\)=\)/\1/' "$tmp/verify/pellor2.service" >"$tmp/verify/limited.service"
  grep -q '^IPAddressAllow=' "$tmp/verify/limited.service" || fail "no IPAddressAllow= line to uncomment"
  grep -q '^IPAddressDeny=' "$tmp/verify/limited.service" || fail "no IPAddressDeny= line to uncomment"
  for u in pellor2 limited; do
    out=$(systemd-analyze verify "$tmp/verify/$u.service" 2>&1) || fail "systemd-analyze verify: $out"
    [ -z "$out" ] || fail "systemd-analyze verify $u.service: $out"
  done
else
  echo "systemd-analyze not found: the unit is not verified"
fi
[ "$(service Restart)" = on-failure ] || fail "Restart=$(service Restart)"

# The service's environment: Environment= lines in order, then the
# environment file, whose settings win.
declare -A env_of
env_keys=()
set_var() {
  [[ $1 == [A-Za-z_]*=* ]] || fail "not an assignment: $1"
  local key=${1%%=*}
  [ -n "${env_of[$key]+set}" ] || env_keys+=("$key")
  env_of[$key]=${1#*=}
}
while IFS= read -r value; do
  [[ $value != *[\"\'\\]* ]] || fail "Environment= with quoting, which this test does not read: $value"
  for word in $value; do set_var "$word"; done
done < <(service Environment)
envfile=$(service EnvironmentFile)
[ "$(wc -l <<<"$envfile")" -eq 1 ] || fail "more than one EnvironmentFile="
envfile=${envfile#-}
[ -f "$root$envfile" ] || fail "the environment file $envfile is not installed"
read_envfile() {
  local line
  while IFS= read -r line; do
    [[ $line =~ ^[[:space:]]*([#\;]|$) ]] && continue
    set_var "$line"
  done <"$1"
}

# As installed, the environment file sets no port, and every port the
# monitor may watch (COM1 to COM10) names a path that does not exist: the
# service opens no serial device.
read_envfile "$root$envfile"
for n in $(seq 10); do
  dev=${env_of[COM$n]:-}
  [ -n "$dev" ] || fail "COM$n is not set: the monitor would open /dev/ttyS$((n - 1))"
  [ ! -e "$dev" ] || fail "COM$n=$dev exists"
done

# The site sets COM1 to its serial line (a line of its own appended to the
# installed file, as an edit would).
start_emulator "1:4x4,2:8x4"
if chgrp dialout "$emu_pty" 2>/dev/null; then
  chmod 660 "$emu_pty"
fi
cp "$root$envfile" "$tmp/site.env"
echo "COM1=$emu_pty" >>"$tmp/site.env"
read_envfile "$tmp/site.env"

# The service's folders, below the test's folder.
state=/var/lib/$(service StateDirectory)
[ "$state" != /var/lib/ ] || fail "no StateDirectory="
[ "$(service WorkingDirectory)" = "$state" ] || fail "WorkingDirectory= is not the state folder"
runtime=/run/$(service RuntimeDirectory)
mkdir -p "$tmp$state" "$tmp$runtime"
chmod "$(service RuntimeDirectoryMode)" "$tmp$runtime"
vars=("$(tag monitor)" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for key in "${env_keys[@]}"; do
  value=${env_of[$key]}
  value=${value//$state/$tmp$state}
  value=${value//$runtime/$tmp$runtime}
  vars+=("$key=$value")
done
# ExecStart=: the program below DESTDIR, with the unit's arguments.
read -r -a command <<<"$(service ExecStart)"
[[ ${command[0]} == /* ]] || fail "ExecStart= with a prefix this test does not read: ${command[0]}"
command[0]=$root${command[0]}
account=()
if [ "$(service DynamicUser)" = yes ] && [ ${#as_nobody[@]} -gt 0 ]; then
  chown -R 65534:65534 "$tmp$state" "$tmp$runtime"
  groups=$(service SupplementaryGroups)
  account=(setpriv --reuid 65534 --regid 65534 --clear-groups --)
  [ -z "$groups" ] || account=(setpriv --reuid 65534 --regid 65534 --groups "${groups// /,}" --)
fi
cd "$tmp$state"
env -i "${vars[@]}" "${account[@]}" "${command[@]}" >"$tmp/monitor.out" 2>"$tmp/monitor.err" &
monitor=$!
cd "$tmp"
still_runs() { kill -0 "$monitor" 2>/dev/null || fail "the monitor ended: $(tail -n 20 "$tmp/monitor.err")"; }
wait_for 60 "the monitor listens on port 9901" eval 'still_runs && listening'

# A client hears both units of COM1.
exec 4<>/dev/tcp/127.0.0.1/9901
seen1=false seen2=false
end=$((SECONDS + 120))
while ! { $seen1 && $seen2; } && ((SECONDS < end)); do
  IFS= read -r -t 1 line <&4 || continue
  [[ $line == '01:(c1;s1;'* ]] && seen1=true
  [[ $line == '01:(c1;s2;'* ]] && seen2=true
done
exec 4<&-
$seen1 && $seen2 || fail "the client heard unit 1: $seen1, unit 2: $seen2"
[ "$(readlink "/proc/$monitor/cwd")" = "$tmp$state" ] || fail "the monitor runs in $(readlink "/proc/$monitor/cwd")"

# systemd stops it with SIGTERM: status 0, options kept in the state folder.
kill -TERM "$monitor"
status=0
wait "$monitor" || status=$?
[ "$status" -eq 0 ] || fail "the monitor ended with status $status after SIGTERM: $(tail -n 20 "$tmp/monitor.err")"
[ -f "$tmp$state/Quenlor/Pellor2K.ini" ] || fail "no options file in the state folder: $(find "$tmp$state")"
! grep -q 'XDG_RUNTIME_DIR\|QStandardPaths' "$tmp/monitor.err" || fail "the monitor's folders: $(cat "$tmp/monitor.err")"
echo "installed tree, desktop entry and the service's monitor checked"
