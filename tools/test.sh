#!/bin/bash
# Installs what is missing, builds twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
start=$(date +%s)
passed=0; failed=0; status=0
for cfg in plain asan; do
  dir=build/$cfg
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$cfg" = asan ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON)
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== tests: $cfg build"
  log=$dir/ctest-summary.log
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 600 | tee "$log" || status=1
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
  bad=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
  passed=$(( passed + ${total:-0} - ${bad:-0} )); failed=$(( failed + ${bad:-0} ))
done
# The parsers' fuzz targets, each for a bounded time.
echo "== fuzz targets"
fdir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$fdir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_FUZZING=ON >/dev/null
cmake --build "$fdir" -j"$jobs" --target fuzz_switchstate_text fuzz_message_lines fuzz_switch_replies
log=$fdir/ctest-summary.log
ctest --test-dir "$fdir" -L fuzz -j"$jobs" --output-on-failure | tee "$log" || status=1
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
bad=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "$log" | tail -1)
passed=$(( passed + ${total:-0} - ${bad:-0} )); failed=$(( failed + ${bad:-0} ))

echo "== whole run took $(( $(date +%s) - start )) s"
echo "tests: $passed passed, $failed failed"
exit $status
