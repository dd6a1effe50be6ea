#!/bin/bash
# Installs what a fresh Debian 12 machine lacks to build and test the system.
set -euo pipefail
# x11-utils: the run command asks xdpyinfo whether a display answers; xvfb:
# the run command's test and the test of the keys that close a view open
# their windows on a virtual X server; xdotool: the test of a tile's drag
# moves the pointer there; valgrind: a test runs under its memcheck, which
# sees writes into freed memory inside Qt.
pkgs=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev
      tmux clang libclang-rt-14-dev iproute2 procps netcat-openbsd
      x11-utils xvfb xdotool valgrind)
# The package and its tests: dpkg-dev and file find its dependencies
# (dpkg-shlibdeps); desktop-file-utils and libglib2.0-bin (gio) check and
# launch the desktop entry; systemd-analyze (systemd) verifies the unit;
# inotify-tools shows that --help opens no port.
pkgs+=(dpkg-dev file desktop-file-utils libglib2.0-bin systemd inotify-tools)
# acl (setfacl): the port-name file's tests give a folder a default ACL and
# a file an ACL of its own.
pkgs+=(acl)
# pkgconf: systemd's folder for units (systemd.pc); lintian and devscripts
# (hardening-check) judge the package as Debian does; debootstrap and
# systemd-container (systemd-nspawn) boot a fresh Debian 12 in which the
# package is installed and its service run by a real systemd.
pkgs+=(pkgconf lintian devscripts debootstrap systemd-container)
# One query for all of them: each dpkg-query reads the whole package
# database, and the run command starts with this script, so on a busy
# machine a query per package made every start wait seconds.
declare -A installed=()
while read -r want ok state name; do
  [ "$want $ok $state" != "install ok installed" ] || installed[$name]=1
done < <(dpkg-query -W -f='${Status} ${Package}\n' "${pkgs[@]}" 2>/dev/null || true)
missing=()
for p in "${pkgs[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
