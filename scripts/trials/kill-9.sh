#!/usr/bin/env bash
# tarnick-cli killed outright at a random moment (one and two passes,
# thumbnails, two jobs at once), again and again: every file of the user's
# keeps its bytes, every name that looks like an output is a whole one, and
# a run to the end afterwards leaves no work file behind.
# Usage: kill-9.sh TARNICK_CLI [TRIALS]
set -euo pipefail
cli="$1"
trials="${2:-40}"
work="$(mktemp -d /tmp/tarnick-kill-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/out"
for n in 1 2 3; do
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=s=320x240:r=25:d=$((2 + n))" -f lavfi \
    -i "sine=d=$((2 + n))" -c:v libx264 -preset ultrafast -c:a aac -shortest "$work/src/clip$n.mkv"
done
# The user's own files in the output folder, one under an output's name.
printf 'the user film' >"$work/out/clip1.mp4"
printf 'a photo' >"$work/out/clip2.jpg"
cp "$work/src/clip3.mkv" "$work/out/keep.mkv"
sums() { (cd "$work" && sha256sum src/* out/clip1.mp4 out/clip2.jpg out/keep.mkv); }
sums >"$work/user.sums"
whole() {
  local f="$1"
  case "$f" in
    *.mp4) d="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$f" 2>/dev/null)" &&
             awk -v d="$d" 'BEGIN { exit !(d > 2.5) }' ;;
    *.jpg) ffprobe -v error "$f" >/dev/null 2>&1 ;;
  esac
}
faults=0
for trial in $(seq 1 "$trials"); do
  passes=$([ $((trial % 2)) = 0 ] && echo --two-pass || echo --one-pass)
  "$cli" -q -p 1 "$passes" --jobs 2 --thumbnail 1 -o "$work/out" "$work/src" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v s="$RANDOM" 'BEGIN { printf "%.2f", 0.05 + (s % 300) / 100 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.3  # its encoders end with it
  sums | cmp -s - "$work/user.sums" || { echo "trial $trial: a user file changed"; faults=$((faults + 1)); }
  for f in "$work"/out/clip*.mp4 "$work"/out/clip*.jpg; do
    [ -e "$f" ] || continue
    case "$f" in */clip1.mp4 | */clip2.jpg) continue ;; esac
    whole "$f" || { echo "trial $trial: $(basename "$f") is not whole"; faults=$((faults + 1)); }
  done
  if pgrep -f "ffmpeg.*$work" >/dev/null; then
    echo "trial $trial: an encoder outlived the program"; faults=$((faults + 1))
  fi
done
"$cli" -q -p 1 --jobs 2 --thumbnail 1 -o "$work/out" "$work/src" >/dev/null 2>&1 || true
left="$(find "$work/out" -name '.tarnick-*' | wc -l)"
[ "$left" = 0 ] || { echo "after a whole run $left work files are left"; faults=$((faults + 1)); }
sums | cmp -s - "$work/user.sums" || { echo "the whole run changed a user file"; faults=$((faults + 1)); }
echo "kill -9: $trials trials, $faults faults; outputs: $(cd "$work/out" && ls | tr '\n' ' ')"
[ "$faults" = 0 ]
