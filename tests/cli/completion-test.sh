#!/usr/bin/env bash
# The bash completion of tarnick-cli, run as bash runs it: the script is
# sourced, COMP_WORDS and the rest set as for the line typed, the function
# called and COMPREPLY read. Once on its own and once over bash-completion's
# helpers when that package is there.
# Usage: completion-test.sh BASH_SCRIPT TARNICK_CLI
set -uo pipefail
script="$1"
program="$(realpath "$2")"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarnick-completion-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failed=0

# What --help names, the one place a user reads them from.
help_options() {
  "$program" --help | grep -E '^  -' | sed -E 's/^  //; s/  .*//' | tr ', ' '\n\n' |
    grep -E '^-' | sort -u
}

mkdir -p "$work/here/videos" "$work/here/vidéos two"
: >"$work/here/clip one.avi"
: >"$work/here/clip.mkv"
: >"$work/here/vid.txt"
printf '%s\n' "Low,mp4,320x240,LIBX264,30fps,384kbps,AAC,44100Hz,96kbps" \
  "High,mp4,480x272,LIBX264,30fps,768kbps,AAC,48000Hz,128kbps" \
  "Third,mp4,368x208,MPEG4,24fps,256kbps,AAC,41000Hz,64kbps" >"$work/presets.txt"

# The words of the line, the last being the one completed; prints the
# offers sorted, one a line.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tarnick_cli tarnick-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed -E 's#/$##' | LC_ALL=C sort
}

check() {  # what expected-lines words...
  local what="$1" want="$2"
  shift 2
  local got
  got="$(cd "$work/here" && complete_line "$@")"
  if [ "$got" != "$want" ]; then
    echo "FAIL ($mode): $what"
    echo "  line: $*"
    echo "  want: $(tr '\n' ' ' <<<"$want")"
    echo "  got:  $(tr '\n' ' ' <<<"$got")"
    failed=1
  fi
}

run_cases() {
  check "options starting --no-" $'--no-overwrite\n--no-thumbnail' tarnick-cli --no-
  check "every option --help names, no other" "$(help_options)" tarnick-cli -
  check "sizes" $'160x120\n320x240\n368x208\n480x272\n640x480\n720x480' tarnick-cli --size ''
  check "sizes starting 3" $'320x240\n368x208' tarnick-cli -o x --size 3
  check "a size after '='" '480x272' tarnick-cli --size = 48
  check "codecs" $'libx264\nlibxvid\nmpeg4' tarnick-cli --codec ''
  check "rates starting 4" $'41000\n44100\n48000' tarnick-cli --rate 4
  check "presets of --profile" $'1\n2\n3' "$program" --profile "$work/presets.txt" -p ''
  check "presets of --profile=" $'1\n2\n3' "$program" --profile = "$work/presets.txt" --preset ''
  check "the described dry run" 'described' tarnick-cli --dry-run = ''
  check "no files for a number" '' tarnick-cli --jobs ''
  check "folders only for -o" $'videos\nvidéos two' tarnick-cli -o vid
  check "files and folders for a path" $'vid.txt\nvideos\nvidéos two' tarnick-cli -q vid
  # A name with a space is one offer.
  check "files for --settings" $'clip one.avi\nclip.mkv' tarnick-cli --settings cl
  check "a path after --" $'clip one.avi\nclip.mkv' tarnick-cli -- cl
}

# shellcheck source=/dev/null
(mode=plain; source "$script"; run_cases; exit $failed) || failed=1
helpers=/usr/share/bash-completion/bash_completion
if [ -r "$helpers" ]; then
  # shellcheck source=/dev/null
  (mode=bash-completion; source "$helpers" && source "$script"; run_cases; exit $failed) || failed=1
else
  echo "bash-completion is not installed: its helpers are not tried"
fi
[ "$failed" = 0 ] && echo "all completions as expected"
exit $failed
