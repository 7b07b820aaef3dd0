#!/usr/bin/env bash
# The Windows build (build.sh windows): Tidemere.exe and Tidemere.scr in
# build-windows/bin/ with the data files beside them, cross-compiled with
# MinGW-w64. The data files come from the Linux build in build/, whose
# content tools make them; only those targets of it are built here. The
# Windows program is built as a release (no debug information: what a user
# installs, and quicker to link).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${TIDEMERE_JOBS:-$(nproc)}"
cache="${TIDEMERE_CACHE:-/var/cache/tidemere}"
linux="$root/build"
dir="$root/build-windows"

source "$root/scripts/release-data.sh"
release_data "$root" "$jobs" "$cache"

TIDEMERE_MINGW_PREFIX="$cache/mingw" PKG_CONFIG_LIBDIR="$cache/mingw/lib/pkgconfig" \
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DTIDEMERE_CACHE="$cache" \
  "-DTIDEMERE_MODULES=platform;gpu;shaders;life;sensing;render;habitat;clock;overlay;tools;app" >/dev/null
PKG_CONFIG_LIBDIR="$cache/mingw/lib/pkgconfig" cmake --build "$dir" -j "$jobs"

# The data beside the executable, as the program expects it.
for folder in assets inference licenses; do
  if [ -d "$linux/bin/$folder" ]; then
    mkdir -p "$dir/bin/$folder"
    cp -a "$linux/bin/$folder/." "$dir/bin/$folder/"
  fi
done
# The Linux runtime library is of no use to Tidemere.exe; the build placed the Windows one.
rm -f "$dir/bin/inference/libonnxruntime.so.1"
