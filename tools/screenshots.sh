#!/bin/bash
# Makes the README's pictures again: builds the screenshot program and runs
# both programs' windows offscreen against emulated switch units, writing
# PNG files into docs/images (or the folder given as the first argument).
# Uses TCP port 9901 on loopback, in a network namespace of its own where the
# machine allows it (as root); otherwise run it while no monitor is running.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/images}")
dir=build/plain
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target screenshot_tour switch_emulator
# A desktop of ordinary size: the views scale down on small ones.
screen=$(mktemp --suffix=.json)
trap 'rm -f "$screen"' EXIT
echo '{"screens":[{"name":"s","x":0,"y":0,"width":1440,"height":900,"logicalDpi":96,"physicalDpi":96}]}' >"$screen"
export QT_QPA_PLATFORM="offscreen:configfile=$screen"
export EMULATOR_BIN="$PWD/$dir/tests/emulator/switch_emulator"
tour="$PWD/$dir/tests/e2e/screenshot_tour"
if unshare --net true 2>/dev/null; then
  unshare --net sh -c 'ip link set lo up && exec "$0" "$1"' "$tour" "$out"
else
  "$tour" "$out"
fi
