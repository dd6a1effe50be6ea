# shellcheck shell=bash disable=SC2034  # variables for the scripts that source this
# Helpers of the install tests (sourced): a temporary folder that goes with
# every process the test tagged, waits on a condition, and the switch
# emulator on a pseudo-terminal.
set -euo pipefail
# What cmake --install and cpack create takes its mode from the umask: the
# one of Debian's tools and of tools/package.sh.
umask 022
tmp=$(mktemp -d)
chmod 755 "$tmp"
# Every process a test starts carries a tag in its environment (tag NAME
# prints it), so those it leaves (a monitor started detached included) can
# be listed (tagged NAME) and are ended at the test's end.
tag() { echo "INSTALL_TEST=$tmp:$1"; }
tagged() { grep -lsxzF -- "$(tag "$1")" /proc/[0-9]*/environ | cut -d/ -f3 || true; }
cleanup() {
  local pids
  exec 2>/dev/null # the shell's notes on the jobs ended here
  pids=$(grep -lsF -- "INSTALL_TEST=$tmp:" /proc/[0-9]*/environ | cut -d/ -f3 || true)
  # shellcheck disable=SC2086
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for seconds what command...: polls the command until it succeeds.
wait_for() {
  local end=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    ((SECONDS < end)) || fail "$what"
    sleep 0.1
  done
}

# start_emulator units: one emulated line under control (coprocess EMU);
# its pseudo-terminal goes to emu_pty.
start_emulator() {
  coproc EMU { exec env "$(tag emulator)" "$EMULATOR_BIN" --control --units "$1"; }
  local first
  IFS= read -r -t 30 first <&"${EMU[0]}" || fail "the switch emulator did not start"
  emu_pty=${first#pty }
}

# emulator_command line: the emulator's answer lines before its "ok".
emulator_command() {
  local line
  echo "$1" >&"${EMU[1]}"
  while IFS= read -r -t 30 line <&"${EMU[0]}"; do
    case $line in
      ok) return 0 ;;
      error*) fail "emulator: $1: $line" ;;
      *) echo "$line" ;;
    esac
  done
  fail "emulator: no answer to $1"
}

# build_package build-folder version: the Debian package of that build,
# packed by cpack into the test's folder; its path goes to deb.
build_package() {
  cpack --config "$1/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$tmp/cpack.log")"
  deb=$tmp/pkg/pellor2_$2-1_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "no package $deb: $(ls "$tmp/pkg")"
}

# Where this machine's systemd keeps the units of the system's packages.
unitdir=$(pkg-config --variable=systemdsystemunitdir systemd 2>/dev/null || true)
unitdir=${unitdir:-/lib/systemd/system}

# What an installation holds, below its root (a DESTDIR or the package).
installed_files=(
  usr/bin/pellor2 usr/bin/lintrop
  usr/share/pellor2/help/smhelp.htm usr/share/pellor2/help/pellorhelp.htm
  usr/share/doc/pellor2/README.md usr/share/doc/pellor2/docs/protocol.md
  usr/share/doc/pellor2/docs/images/monitor.png
  usr/share/applications/pellor2.desktop
  usr/share/icons/hicolor/16x16/apps/pellor2.png usr/share/icons/hicolor/48x48/apps/pellor2.png
  "${unitdir#/}/pellor2.service"
  usr/share/man/man1/pellor2.1.gz usr/share/man/man1/lintrop.1.gz
  usr/share/doc/pellor2/copyright usr/share/doc/pellor2/changelog.Debian.gz
  etc/default/pellor2
)

# Prefix of a command that runs it as the unprivileged user 65534, with no
# supplementary group (empty when the test is not run as root).
as_nobody=()
if [ "$(id -u)" -eq 0 ]; then
  as_nobody=(setpriv --reuid 65534 --regid 65534 --clear-groups --)
fi

# reachable file: prints the path of a copy of the file that the user 65534
# can read, in a folder of its own below the test's folder (which everyone
# may enter), once that user has been seen to read it. That user may not
# enter the folders the build lies in: a clone inside a folder that only its
# owner may enter is out of its reach.
reachable() {
  local dir copy
  dir=$(mktemp -d "$tmp/reach.XXXXXX") || fail "no folder for a copy of $1"
  copy=$dir/${1##*/}
  { chmod 755 "$dir" && cp "$1" "$copy" && chmod a+rX "$copy"; } || fail "$1 could not be copied to $dir"
  "${as_nobody[@]}" test -r "$copy" \
    || fail "user 65534 cannot read $copy: every user must be able to enter ${tmp%/*}"
  echo "$copy"
}
# The leak checker of a sanitizer build reads its suppressions as the user
# it runs as.
if [ ${#as_nobody[@]} -gt 0 ] && [[ ${LSAN_OPTIONS:-} == *suppressions=* ]]; then
  suppressions=${LSAN_OPTIONS#*suppressions=}
  suppressions=${suppressions%%:*}
  copy=$(reachable "$suppressions")
  as_nobody=(env "LSAN_OPTIONS=${LSAN_OPTIONS/"suppressions=$suppressions"/"suppressions=$copy"}" "${as_nobody[@]}")
fi
