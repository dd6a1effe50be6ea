#!/bin/bash
# Builds the plain configuration and runs the benchmarks: the read-window CPU
# share, then the monitor's table (round trip, scan CPU and length, fan-out,
# memory), the monitor's fan-out to 200 and 1,000 clients against a minimal
# broadcaster (and to 1,000 while refresh scans run), then the control
# program's table (start-up, repaint, a stream of descriptions, click to
# wire) and the port-name file's read and save at 10 to 1,500 records. Takes about 8 minutes. Uses TCP ports 9901
# and 9902 on loopback, in a network namespace of its own when run as root;
# otherwise run it when no monitor or port-9901 test is running.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/plain
start=$(date +%s)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target bench_read_window bench_monitor bench_fanout \
  min_broadcaster switch_emulator bench_control pellor2 bench_namefile
export QT_QPA_PLATFORM=offscreen
status=0

# Runs a benchmark on the loopback of a network namespace of its own where
# the machine allows it (as root), so that no other program on the ports
# meets it.
isolated() {
  if unshare --net true 2>/dev/null; then
    unshare --net sh -c 'ip link set lo up && exec "$0"' "$1"
  else
    "$1"
  fi
}

echo "== read windows"
"$dir/bench/bench_read_window" || status=1
echo "== monitor"
isolated "$dir/bench/bench_monitor" || status=1
echo "== monitor fan-out against a minimal broadcaster"
isolated "$dir/bench/bench_fanout" || status=1
echo "== control program"
isolated "$dir/bench/bench_control" || status=1
echo "== port-name file"
"$dir/bench/bench_namefile" || status=1
echo "== bench run took $(( $(date +%s) - start )) s"
exit $status
