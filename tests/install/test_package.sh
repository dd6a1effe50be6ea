#!/bin/bash
# The Debian package built from the install rules (cpack): its fields, its
# run-time dependencies found from the binaries, its contents and
# conffile, and the programs extracted from it start (as the unprivileged
# user 65534 too) and find the manuals beside them.
#
# test_package.sh <build folder> <version>
# shellcheck source=tests/install/testlib.sh
source "$(dirname "$0")/testlib.sh"
build=$1 version=$2

cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 \
  || fail "cpack: $(cat "$tmp/cpack.log")"
deb=$tmp/pkg/pellor2_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb: $(ls "$tmp/pkg")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = pellor2 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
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
unit=usr/lib/systemd/system/pellor2.service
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
echo "package $(basename "$deb") checked: $depends"
