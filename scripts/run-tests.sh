#!/usr/bin/env bash
# Installs, builds and runs every test, in the release build and again in the
# address + undefined-behaviour sanitizer build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="$(nproc)"
status=0
for config in release asan; do
  bash "$root/scripts/build.sh" "$config"
  dir="$root/build"; [ "$config" = asan ] && dir="$root/build-asan"
  echo "== tests ($config)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done
exit $status
