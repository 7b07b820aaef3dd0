#!/bin/bash
# Captures every scene by day and night with two builds of the program and
# prints how far each pair lies apart (see capture_diff.cpp):
#
#   bash bench/compare_captures.sh BEFORE/tidemere AFTER/tidemere OUTDIR [extra options]
#
# The captures stay in OUTDIR (sN-day-before.png, sN-day-after.png, ...) to
# be looked at side by side. Extra options go to both programs; CAPTURE_DIFF
# names another build's capture_diff.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: compare_captures.sh BEFORE AFTER OUTDIR [options]" >&2
  exit 2
fi
before=$1 after=$2 out=$3
shift 3
diff_tool=${CAPTURE_DIFF:-$(dirname "$0")/../build/bench/capture_diff}
mkdir -p "$out"
for scene in 1 2 3 4 5 6 7 8 9 10 11 12; do
  for light in day night; do
    night=()
    [ "$light" = night ] && night=(--night)
    for side in before after; do
      program=$before
      [ "$side" = after ] && program=$after
      "$program" --capture "$out/s$scene-$light-$side.png" --width 960 --height 540 --time 20 --fish 28 --scene "$scene" "${night[@]}" "$@" >/dev/null
    done
    printf 's%-2d %-5s ' "$scene" "$light"
    "$diff_tool" "$out/s$scene-$light-before.png" "$out/s$scene-$light-after.png"
  done
done
