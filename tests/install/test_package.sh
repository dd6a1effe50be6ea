#!/bin/bash
# The Debian package built from the install rules (cpack): its fields, its
# run-time dependencies found from the binaries, its contents and
# conffile, the programs extracted from it start (as the unprivileged user
# 65534 too) and find the manuals beside them, and lintian and
# hardening-check find no fault.
#
# test_package.sh <build folder> <version>
# shellcheck source=tests/install/testlib.sh
source "$(dirname "$0")/testlib.sh"
build=$1 version=$2

# Its maintainer as Debian's tools take it.
export DEBFULLNAME="Package Test" DEBEMAIL=package-test@example.org
build_package "$build" "$version"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = pellor2 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version)"
[ "$(field Maintainer)" = "Package Test <package-test@example.org>" ] || fail "Maintainer: $(field Maintainer)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# Found by dpkg-shlibdeps from what the binaries link; Qt's libraries bring
# the platform plugins (offscreen for the service, xcb for a desktop).
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6; do
  [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done
[[ $depends != *-dev* ]] || fail "Depends names a development package: $depends"

contents=$(dpkg-deb --contents "$deb")
for f in "${installed_files[@]}"; do
  grep -q " \./$f\$" <<<"$contents" || fail "not in the package: /$f"
done
! grep -vE '^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x) root/root ' <<<"$contents" \
  || fail "files not owned by root or not readable by all"
[ "$(dpkg-deb --info "$deb" conffiles)" = /etc/default/pellor2 ] || fail "conffiles: $(dpkg-deb --info "$deb" conffiles)"
for script in postinst prerm postrm; do
  dpkg-deb --info "$deb" "$script" | sh -n || fail "$script is no valid shell script"
done

dpkg-deb -x "$deb" "$tmp/x"
chmod 755 "$tmp/x"
cd "$tmp/x"
unit=${unitdir#/}/pellor2.service
grep -qx 'ExecStart=/usr/bin/pellor2 -sm' "$unit" || fail "the unit's ExecStart=: $(grep ExecStart= "$unit")"
grep -qx 'EnvironmentFile=-/etc/default/pellor2' "$unit" || fail "the unit's EnvironmentFile=: $(grep EnvironmentFile= "$unit")"
file -b usr/bin/pellor2 | grep -q ', stripped' || fail "pellor2 is not stripped"
for user in self nobody; do
  run=()
  if [ "$user" = nobody ]; then
    [ ${#as_nobody[@]} -gt 0 ] || continue
    run=("${as_nobody[@]}")
  fi
  out=$("${run[@]}" usr/bin/pellor2 --version) || fail "extracted pellor2 --version failed ($user)"
  [ "$out" = "pellor2 $version" ] || fail "extracted pellor2 --version ($user): $out"
  out=$("${run[@]}" usr/bin/lintrop --version) || fail "extracted lintrop --version failed ($user)"
  [ "$out" = "lintrop $version" ] || fail "extracted lintrop --version ($user): $out"
  manuals=$("${run[@]}" usr/bin/pellor2 --help | sed -n 's/^  manuals *//p')
  [ "$manuals" = "$tmp/x/usr/share/pellor2/help" ] || fail "extracted pellor2 looks for manuals in $manuals"
done

# As Debian judges a package: lintian (its overrides included) without an
# error or a warning, its notes shown; both programs built with Debian's
# hardening. Control-flow protection is not asked for: Debian 12's C
# library start files carry no such mark, so no program linked there has it.
if command -v lintian >/dev/null; then
  lintian --info --display-info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 \
    || fail "lintian: $(cat "$tmp/lintian.log")"
  cat "$tmp/lintian.log"
else
  echo "lintian not found: the package is not judged by it"
fi
if command -v hardening-check >/dev/null; then
  for program in pellor2 lintrop; do
    hardening-check --nocfprotection "usr/bin/$program" >"$tmp/hardening.log" 2>&1 \
      || fail "hardening-check $program: $(cat "$tmp/hardening.log")"
  done
else
  echo "hardening-check not found: the programs' hardening is not checked"
fi
echo "package $(basename "$deb") checked: $depends"
