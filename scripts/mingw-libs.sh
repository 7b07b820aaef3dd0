#!/usr/bin/env bash
# Builds the libraries the Windows program links that Debian ships no MinGW
# build of, from Debian's own source packages, into a cache outside the work
# tree: mingw-libs.sh <cache>. A second run finds the result and builds nothing.
set -euo pipefail
cache="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$cache/mingw"
stamp="$prefix/.libwebp-1.2.4"
if [ -f "$stamp" ]; then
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
(cd "$work" && apt-get "${apt_options[@]}" -q source --download-only libwebp=1.2.4-0.2+deb12u1 >/dev/null)
(cd "$work" && dpkg-source --no-check -x libwebp_1.2.4-0.2+deb12u1.dsc libwebp >/dev/null)
# Only the library (the program decodes; the tools that encode run on Linux).
cmake -S "$work/libwebp" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
  -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_WEBP_JS=OFF >/dev/null
cmake --build "$work/build" -j "${TIDEMERE_JOBS:-$(nproc)}" >/dev/null
cmake --install "$work/build" >/dev/null
touch "$stamp"
echo "setup: libwebp built for MinGW into $prefix"
