#!/usr/bin/env bash
# Installs, builds and runs Tidemere: a desktop window when a display is
# available, otherwise a scripted capture whose path is printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" release
exe="$root/build/bin/tidemere"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$exe"
fi
mkdir -p "$root/build/captures"
out="$root/build/captures/tidemere.png"
"$exe" --capture "$out" --time 20 --width 1280 --height 720
echo "captured $out"
