#!/usr/bin/env bash
# Configures and builds one configuration: build.sh [release|asan]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
config="${1:-release}"
jobs="$(nproc)"
case "$config" in
  release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    dir="$root/build-asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DTIDEMERE_SANITIZE=ON) ;;
  *) echo "usage: build.sh [release|asan]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" \
  -DTIDEMERE_CACHE="${TIDEMERE_CACHE:-/var/cache/tidemere}" >/dev/null
cmake --build "$dir" -j "$jobs"
