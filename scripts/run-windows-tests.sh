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
# A new prefix is a copy of a freshly made one kept in the cache for this
# Wine version and user (making one takes Wine ten seconds, copying it one);
# the prefix holds no path of its own, so a copy works anywhere.
cache="${TIDEMERE_CACHE:-/var/cache/tidemere}"
template="$cache/wine-prefix/$(dpkg-query -W -f='${Version}' wine64 2>/dev/null || echo unknown)-$(id -u)"
if [ ! -f "$WINEPREFIX/system.reg" ] && [ -f "$template/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  cp -a "$template" "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # A new prefix; its set-up server is let go before the persistent one starts.
  DISPLAY="$TIDEMERE_WINE_DISPLAY" /usr/lib/wine/wine64 wineboot --init >"$dir/wineboot.log" 2>&1
  /usr/lib/wine/wineserver -w
  # Kept for the next clean build when the cache is writable (it is made
  # before any test has run in it).
  if mkdir -p "$cache/wine-prefix" 2>/dev/null && [ -w "$cache/wine-prefix" ]; then
    partial="$(mktemp -d "$cache/wine-prefix/.partial.XXXXXX")"
    # The lock file of this prefix's server stays behind; the rename keeps
    # a template another run made meanwhile.
    cp -a "$WINEPREFIX/." "$partial/" && rm -f "$partial/wineserver" && mv -T "$partial" "$template" 2>/dev/null
    rm -rf "$partial"
  fi
fi
/usr/lib/wine/wineserver -p
echo "== tests (windows, under Wine)"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
