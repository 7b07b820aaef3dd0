#!/usr/bin/env bash
# Configures and builds one configuration: build.sh [release|asan|fuzz|deb|windows]
# (deb: the release build packaged as build-deb/packages/tidemere_<version>_<arch>.deb)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
config="${1:-release}"
jobs="${TIDEMERE_JOBS:-$(nproc)}"
source "$root/scripts/release-data.sh"
case "$config" in
  release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # The data files are the release build's: the tools make the same bytes
  # in both, and fitting them again under the sanitizers takes minutes.
  asan)    dir="$root/build-asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DTIDEMERE_SANITIZE=ON -DTIDEMERE_DATA_FROM="$root/build") ;;
  # The readers under libFuzzer: clang, coverage and sanitizers, only the
  # modules that read files.
  fuzz)    dir="$root/build-fuzz"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEMERE_FUZZ=ON
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTIDEMERE_TESTS=OFF
             "-DTIDEMERE_MODULES=platform;gpu;shaders;life;sensing;render;habitat;clock;overlay;tools") ;;
  # The release program without tests, installed to /usr and packaged.
  deb)     dir="$root/build-deb"; flags=(-DCMAKE_BUILD_TYPE=Release -DTIDEMERE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr) ;;
  # Tidemere.exe cross-built with MinGW-w64; the data files are the Linux
  # build's (they are the same on every platform), so the content tools are
  # not cross-built.
  windows) exec bash "$root/scripts/build-windows.sh" ;;
  *) echo "usage: build.sh [release|asan|fuzz|deb|windows]" >&2; exit 2 ;;
esac
if [ "$config" = asan ]; then
  release_data "$root" "$jobs" "${TIDEMERE_CACHE:-/var/cache/tidemere}"
fi
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" "${debug_lines[@]}" \
  -DTIDEMERE_CACHE="${TIDEMERE_CACHE:-/var/cache/tidemere}" >/dev/null
cmake --build "$dir" -j "$jobs"
if [ "$config" = deb ]; then
  (cd "$dir" && cpack -G DEB >/dev/null)
  ls "$dir"/packages/*.deb
fi
