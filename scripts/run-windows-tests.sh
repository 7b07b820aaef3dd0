#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: a private Xvfb for Wine's
# windows, one persistent wineserver for every test, the prefix and home
# inside build-windows/ (made on first use). Run after build.sh windows.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$root/build-windows"
jobs="${TIDEMERE_JOBS:-$(nproc)}"
export WINEPREFIX="$dir/wine-prefix" HOME="$dir/wine-home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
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

# A private sound server for the microphone tests: its only sink is the
# room, and the room's monitor is the default source, so what a test plays
# through Wine's default playback device its default recording device hears.
pulse_dir="$(mktemp -d)"
cat >"$pulse_dir/server.pa" <<END
load-module module-null-sink sink_name=room rate=48000 channels=2
set-default-source room.monitor
load-module module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native
END
HOME="$pulse_dir" XDG_RUNTIME_DIR="$pulse_dir" PULSE_RUNTIME_PATH="$pulse_dir" PULSE_STATE_PATH="$pulse_dir" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes --realtime=no \
  --high-priority=no --log-target=stderr -F "$pulse_dir/server.pa" >/dev/null 2>"$pulse_dir/server.log" &
pulse=$!
for _ in $(seq 200); do [ -S "$pulse_dir/native" ] && break; sleep 0.025; done
export PULSE_SERVER="unix:$pulse_dir/native"

stop() {
  /usr/lib/wine/wineserver -k 2>/dev/null
  kill "$xvfb" "$pulse" 2>/dev/null
  wait "$xvfb" "$pulse" 2>/dev/null
  rm -rf "$pulse_dir"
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
# Test folders a run could not remove (Windows will not delete a read-only
# file, and the settings tests leave one): Wine hands out the same process
# ids again, so the next run would meet them under its own names.
find "$WINEPREFIX/drive_c/users" -maxdepth 3 -path '*/Temp/tidemere_*' -exec chmod -R u+w {} + -exec rm -rf {} + 2>/dev/null
echo "== tests (windows, under Wine)"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
