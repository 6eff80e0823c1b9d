#!/usr/bin/env bash
# A library converted with GNU parallel as the README tells it, the local
# host (the sshlogin ":") standing for the machines: a portable program
# folder (tarnick-cli, the fake encoder as ffmpeg and ffprobe, profile.txt),
# one file a job, the JSON events as the record. A rerun with --no-overwrite
# after one new file converts that file alone; nothing is converted twice
# and the events tell what was left alone.
# Usage: parallel-test.sh TARNICK_CLI FAKE_ENCODER_DIR
set -uo pipefail
command -v parallel >/dev/null || { echo "SKIP: GNU parallel is not installed"; exit 77; }
cli="$1"
fake="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarnick-parallel-XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

program="$work/program"
mkdir -p "$program" "$work/videos/holiday" "$work/out" "$work/home"
cp "$cli" "$program/tarnick-cli"
cp "$fake/ffmpeg" "$program/ffmpeg"
ln -s ffmpeg "$program/ffprobe"
echo "Low,mp4,320x240,LIBX264,30fps,384kbps,AAC,44100Hz,96kbps" >"$program/profile.txt"
# The fake encoder takes any content for a video and logs every run.
for name in one.avi "two words.avi" holiday/three.mkv "holiday/it's four.avi"; do
  echo "$name" >"$work/videos/$name"
done
export FAKE_FFMPEG_LOG="$work/runs.log" HOME="$work/home"
# parallel keeps its own files in the home; a fresh one asks for a citation.
mkdir -p "$work/home/.parallel" && : >"$work/home/.parallel/will-cite"

convert() {  # events-file
  find "$work/videos" -type f -print0 |
    parallel -0 -S : --jobs 2 "$program/tarnick-cli" -q -n --json --no-thumbnail \
      -o "$work/out" {} >"$1" 2>"$work/parallel.err"
}
count() { grep -c -- "$1" "$2" || true; }  # lines holding text
conversions() { grep -c '^ARG -progress$' "$work/runs.log" || true; }

convert "$work/first.jsonl" || { cat "$work/parallel.err" >&2; fail "the first batch failed"; }
[ "$(conversions)" = 4 ] || fail "$(conversions) conversions ran, not 4"
for out in one "two words" three "it's four"; do
  [ -s "$work/out/$out.mp4" ] || fail "no $out.mp4"
done
[ "$(count '"event":"file-done"' "$work/first.jsonl")" = 4 ] || fail "not four file-done events"
[ "$(count '"event":"summary"' "$work/first.jsonl")" = 4 ] || fail "not one summary a job"
[ "$(count '"exit":0' "$work/first.jsonl")" = 4 ] || fail "a job did not end with exit 0"
# Each job's lines come whole: every line is one JSON object.
bad="$(grep -v -E '^\{.*\}$' "$work/first.jsonl")"
[ -z "$bad" ] || fail "lines that are no JSON object: $bad"
before="$(cd "$work/out" && md5sum -- * | sort)"

# A rerun, with one new file: only it is converted.
echo five >"$work/videos/holiday/five.avi"
convert "$work/second.jsonl" || { cat "$work/parallel.err" >&2; fail "the rerun failed"; }
[ "$(conversions)" = 5 ] || fail "$(conversions) conversions after the rerun, not 5"
[ "$(count '"event":"file-skipped"' "$work/second.jsonl")" = 4 ] || fail "not four files skipped"
[ "$(count '"reason":"skipped: the output exists"' "$work/second.jsonl")" = 4 ] ||
  fail "a skip without its reason: $(cat "$work/second.jsonl")"
[ "$(count '"event":"file-done"' "$work/second.jsonl")" = 1 ] || fail "not one file converted"
grep '"event":"file-done"' "$work/second.jsonl" | grep -qF "$work/out/five.mp4" ||
  fail "the new file's event does not name five.mp4"
[ "$(count '"exit":0' "$work/second.jsonl")" = 5 ] || fail "a rerun job did not end with exit 0"
after="$(cd "$work/out" && md5sum -- * | grep -v ' five.mp4$' | sort)"
[ "$before" = "$after" ] || fail "an output of the first batch changed"
echo "4 files converted over parallel, then 4 left alone and 1 converted"
