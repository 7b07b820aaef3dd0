#!/usr/bin/env bash
# Installs, builds and runs every test: the release build, the address +
# undefined-behaviour sanitizer build, and the file readers under libFuzzer
# (clang) for a short fixed number of runs each; then the Windows build,
# cross-compiled, with its tests under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="${TIDEMERE_JOBS:-$(nproc)}"
status=0
for config in release asan fuzz; do
  bash "$root/scripts/build.sh" "$config"
  case "$config" in
    release) dir="$root/build" ;;
    asan) dir="$root/build-asan" ;;
    fuzz) dir="$root/build-fuzz" ;;
  esac
  echo "== tests ($config)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done
if bash "$root/scripts/build.sh" windows; then
  bash "$root/scripts/run-windows-tests.sh" || status=1
else
  status=1
fi
exit $status
