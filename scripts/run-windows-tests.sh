#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: a private Xvfb for Wine's
# windows, one persistent wineserver for every test, the prefix and home
# inside build-windows/ (made on first use). Run after build.sh windows.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-windows"
jobs="${TIDEMERE_JOBS:-$(nproc)}"
export WINEPREFIX="$dir/wine-prefix" HOME="$dir/wine-home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine maps Windows file names to Unix ones through the locale's character
# set: without a UTF-8 locale, names beyond ASCII cannot be made at all.
export LC_ALL=C.UTF-8
mkdir -p "$HOME"

display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
if [ ! -s "$display_file" ]; then
  echo "run-windows-tests: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export TIDEMERE_WINE_DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"

stop() {
  /usr/lib/wine/wineserver -k 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}
trap stop EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # A new prefix; its set-up server is let go before the persistent one starts.
  DISPLAY="$TIDEMERE_WINE_DISPLAY" /usr/lib/wine/wine64 wineboot --init >"$dir/wineboot.log" 2>&1
  /usr/lib/wine/wineserver -w
fi
/usr/lib/wine/wineserver -p
echo "== tests (windows, under Wine)"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
