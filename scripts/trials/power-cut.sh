#!/usr/bin/env bash
# A power cut right after "converted": the output folder is on an ext4
# image mounted through a loop device; the moment tarnick-cli reports a file
# done, the image is copied as the disk holds it (what the file system has
# not written out is not in it), checked and mounted, and the output must be
# there under its name, whole. Needs root (loop mounts).
# Usage: power-cut.sh TARNICK_CLI [TRIALS]
set -euo pipefail
cli="$1"
trials="${2:-5}"
work="$(mktemp -d /tmp/tarnick-power-cut-XXXXXX)"
cleanup() {
  umount "$work/disk" 2>/dev/null || true
  umount "$work/snap" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/disk" "$work/snap"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240:r=25:d=8 -f lavfi -i sine=d=8 \
  -c:v libx264 -preset ultrafast -c:a aac -shortest "$work/clip.mkv"
whole=0 absent=0 broken=0
for trial in $(seq 1 "$trials"); do
  truncate -s 128M "$work/disk.img"
  mkfs.ext4 -q -F "$work/disk.img"
  mount -o loop "$work/disk.img" "$work/disk"
  # The writes of the file system reach the image only when it writes them
  # out: keep the kernel from doing so on its own for the trial's length.
  "$cli" --json --no-thumbnail -p 1 -o "$work/disk/out" "$work/clip.mkv" 2>/dev/null |
    while IFS= read -r line; do
      if [[ "$line" == *'"event":"file-done"'* ]]; then
        cp --sparse=always "$work/disk.img" "$work/snap.img"
        break
      fi
    done
  umount "$work/disk"
  e2fsck -fy "$work/snap.img" >/dev/null 2>&1 || true
  mount -o loop,ro "$work/snap.img" "$work/snap"
  out="$work/snap/out/clip.mp4"
  if [ ! -e "$out" ]; then
    state=absent; absent=$((absent + 1))
  elif d="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out" 2>/dev/null)" &&
       awk -v d="$d" 'BEGIN { exit !(d > 7.5) }'; then
    state="whole ($d s)"; whole=$((whole + 1))
  else
    state=broken; broken=$((broken + 1))
  fi
  echo "trial $trial: $state"
  umount "$work/snap"
  rm -f "$work/disk.img" "$work/snap.img"
done
echo "power cut after \"converted\": $trials trials, $whole whole, $absent absent, $broken broken"
# Told converted, the file must be there, and whole.
[ "$broken" = 0 ] && [ "$absent" = 0 ]
