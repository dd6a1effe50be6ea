#!/bin/bash
# Builds the Debian package (build/package/pellor2_<version>-<revision>_<arch>.deb):
# installs what a fresh Debian 12 machine lacks to build and test the
# system (tools/install-deps.sh, with apt), builds what the package holds in
# build/plain (configured on the first run) with PELLOR2_BUILD_JOBS compile
# jobs (default: one per core) and packs it with cpack, which installs it
# with the prefix /usr and finds its dependencies from the binaries. The
# package's maintainer is taken from DEBFULLNAME and DEBEMAIL, as Debian's
# tools do.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's folders take their modes from the umask (755, as Debian has
# them), and so do the build's.
umask 022
echo "Installing what is missing to build and test the system (tools/install-deps.sh)..."
bash tools/install-deps.sh
if [ -z "${DEBEMAIL:-}" ]; then
  echo "DEBFULLNAME and DEBEMAIL are not set: the package names a placeholder maintainer" >&2
fi
if [ ! -f build/plain/CMakeCache.txt ]; then
  cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/plain -j"${PELLOR2_BUILD_JOBS:-$(nproc)}" --target installables
cpack --config build/plain/CPackConfig.cmake -B build/package
