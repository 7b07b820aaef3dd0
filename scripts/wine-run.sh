#!/usr/bin/env bash
# Runs one Windows program under Wine for the Windows tests: wine-run.sh
# PROGRAM [ARGS...]. The Wine prefix and home live in build-windows/, the
# persistent wineserver that run-tests.sh starts is reused, and the output
# goes to files (Wine's console handling of pipes is slow and unreliable)
# that are printed afterwards. Wine draws every window (hidden ones too) on
# the X server named by TIDEMERE_WINE_DISPLAY, whatever DISPLAY a test sets
# for its Linux form. A program that crashes ends at once rather than
# waiting for Wine's debugger; TIDEMERE_WINE_OVERRIDES adds a test's own DLL
# overrides (a system library taken away, "mfreadwrite=d").
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TIDEMERE_WINDOWS_BUILD:-$root/build-windows}"
export WINEPREFIX="$dir/wine-prefix" HOME="$dir/wine-home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d${TIDEMERE_WINE_OVERRIDES:+;$TIDEMERE_WINE_OVERRIDES}"
export DISPLAY="${TIDEMERE_WINE_DISPLAY:-${DISPLAY:-}}"
mkdir -p "$HOME"
out="$(mktemp "$dir/wine-out.XXXXXX")"
err="$(mktemp "$dir/wine-err.XXXXXX")"
/usr/lib/wine/wine64 "$@" >"$out" 2>"$err" </dev/null
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
