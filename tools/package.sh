#!/bin/bash
# Builds the Debian package (build/package/pellor2_<version>_<arch>.deb):
# installs what is missing, builds what the package holds in build/plain
# (configured on the first run) and packs it with cpack, which installs it
# with the prefix /usr and finds its dependencies from the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's folders take their modes from the umask (755, as Debian has
# them), and so do the build's.
umask 022
bash tools/install-deps.sh
if [ ! -f build/plain/CMakeCache.txt ]; then
  cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/plain -j"$(nproc)" --target pellor2 lintrop program_icons
cpack --config build/plain/CPackConfig.cmake -B build/package
