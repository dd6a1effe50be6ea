#!/bin/bash
# Installs what is missing, builds twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
start=$(date +%s)
for cfg in plain asan; do
  dir=build/$cfg
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$cfg" = asan ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON)
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== tests: $cfg build"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 600
done
echo "== whole run took $(( $(date +%s) - start )) s"
