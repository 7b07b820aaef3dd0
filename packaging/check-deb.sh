#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 chroot (made once with
# debootstrap and kept), runs a capture with the installed program and its
# XScreenSaver hack link, removes the package again and checks that no file
# of it is left. Needs root.  check-deb.sh [package.deb] [chroot folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-$(ls "$root"/build-deb/packages/tidemere_*.deb | tail -1)}"
chroot_dir="${2:-${TIDEMERE_CACHE:-/var/cache/tidemere}/chroot-bookworm}"
out="$(mktemp -d)"

if [ ! -x "$chroot_dir/bin/sh" ]; then
  debootstrap --variant=minbase bookworm "$chroot_dir" http://deb.debian.org/debian
fi
mount -t proc proc "$chroot_dir/proc"
trap 'umount "$chroot_dir/proc"; rm -rf "$out"' EXIT

cp "$deb" "$chroot_dir/tmp/tidemere.deb"
chroot "$chroot_dir" apt-get update -q >/dev/null
chroot "$chroot_dir" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/tidemere.deb >/dev/null
chroot "$chroot_dir" dpkg -L tidemere > "$out/files"
for program in /usr/bin/tidemere /usr/libexec/xscreensaver/tidemere; do
  chroot "$chroot_dir" /bin/sh -c "cd /tmp && rm -f capture.png && env -u DISPLAY $program --capture capture.png --width 640 --height 360 --time 10"
  cp "$chroot_dir/tmp/capture.png" "$out/capture.png"
  echo "check-deb: $program captured $(stat -c %s "$out/capture.png") bytes"
done
cp "$out/capture.png" "$root/build-deb/packages/chroot-capture.png"

chroot "$chroot_dir" dpkg -r tidemere >/dev/null
left=0
while read -r file; do
  if [ -e "$chroot_dir$file" ] && { [ ! -d "$chroot_dir$file" ] || [[ "$file" == *tidemere* ]]; }; then
    echo "check-deb: left behind: $file"
    left=1
  fi
done < "$out/files"
rm -f "$chroot_dir/tmp/tidemere.deb" "$chroot_dir/tmp/capture.png"
[ "$left" = 0 ] && echo "check-deb: installed, ran and removed cleanly"
exit "$left"
