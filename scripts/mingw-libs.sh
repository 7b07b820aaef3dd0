#!/usr/bin/env bash
# Builds the libraries of the Windows build that Debian ships no MinGW build
# of, from Debian's own source packages, into a cache outside the work tree:
# mingw-libs.sh <cache>. libwebp is the program's texture decoder (and the
# format tests' encoder); libsquish is the format tests' block compressor.
# A second run finds the results and builds nothing.
set -euo pipefail
cache="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$cache/mingw"
libraries=("libwebp 1.2.4-0.2+deb12u1" "libsquish 1.15-3")

missing=()
for entry in "${libraries[@]}"; do
  read -r name version <<<"$entry"
  [ -f "$prefix/.$name-$version" ] || missing+=("$entry")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: MinGW libraries present in $prefix"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A private deb-src list and package state, so the machine's own apt
# configuration is left as it was.
mkdir -p "$work/apt/lists/partial"
cat > "$work/apt/sources.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt"
  -o "Dir::State::Lists=$work/apt/lists" -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -q update >/dev/null
jobs="${TIDEMERE_JOBS:-$(nproc)}"

for entry in "${missing[@]}"; do
  read -r name version <<<"$entry"
  (cd "$work" && apt-get "${apt_options[@]}" -q source --download-only "$name=$version" >/dev/null)
  (cd "$work" && dpkg-source --no-check -x "${name}_${version}.dsc" "$name" >/dev/null)
  case "$name" in
    # Only the library: the tools that use its other parts run on Linux.
    libwebp) options=(-DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF
               -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
               -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_WEBP_JS=OFF) ;;
    libsquish) options=(-DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_EXTRA=OFF) ;;
  esac
  cmake -S "$work/$name" -B "$work/build-$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Wno-dev -Wno-deprecated "${options[@]}" >/dev/null 2>&1
  cmake --build "$work/build-$name" -j "$jobs" >/dev/null
  cmake --install "$work/build-$name" >/dev/null
  touch "$prefix/.$name-$version"
  echo "setup: $name $version built for MinGW into $prefix"
done
