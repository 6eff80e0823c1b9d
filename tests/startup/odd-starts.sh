#!/usr/bin/env bash
# Both programs started as users start them from odd places: a folder whose
# name is no UTF-8, a portable copy that cannot be written, file names that
# look like the toolkit's options, and no display at all.
# Usage: odd-starts.sh BIN_DIR TEST_BIN_DIR
set -uo pipefail
bin=$1
fakes=$2
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A portable copy: the programs, the fake encoder and the presets.
portable() {
  mkdir -p "$1"
  cp "$bin/tarnick" "$bin/tarnick-cli" "$bin/profile.txt" "$1/"
  cp "$fakes/ffmpeg" "$fakes/ffprobe" "$1/"
}
printf 'x' > "$work/clip.avi"

# "ツール" in Shift-JIS bytes.
sjis="$work/$(printf '\x83\x63\x81\x5b\x83\x8b')"
portable "$sjis"
out=$(cd "$work" && "$sjis/tarnick-cli" --list-presets 2>&1) || fail "non-UTF-8 folder: --list-presets: $out"
[ "$(printf '%s\n' "$out" | head -1 | cut -f1)" = 1 ] || fail "non-UTF-8 folder: no presets: $out"
out=$(cd "$work" && "$sjis/tarnick-cli" -q --no-thumbnail -o "$work/out1" "$work/clip.avi" 2>&1) \
  || fail "non-UTF-8 folder: conversion: $out"
[ -s "$work/out1/clip.mp4" ] || fail "non-UTF-8 folder: no output"
# The window starts there and, ended by SIGTERM, saves its settings there.
(cd "$work" && QT_QPA_PLATFORM=offscreen HOME="$work" timeout -s TERM 3 "$sjis/tarnick" >/dev/null 2>&1)
[ $? -eq 124 ] || fail "non-UTF-8 folder: the window did not stay up"
[ -f "$sjis/Tarnick.ini" ] || fail "non-UTF-8 folder: no Tarnick.ini beside the window"

# File names the toolkit would take for its options are paths.
(cd "$work" && QT_QPA_PLATFORM=offscreen HOME="$work" timeout -s TERM 3 "$sjis/tarnick" \
   -platform clip.avi -reverse -style x.avi -qwindowtitle y.avi >/dev/null 2>&1)
rc=$?
[ $rc -eq 124 ] || fail "window with option-like names ended with $rc, not by the timeout"

# --help and --version answer without a display; after "--" a file named
# "--help" is a path, and the window opens with it.
for opt in --help --version; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$sjis/tarnick" "$opt" 2>&1)
  rc=$?
  [ $rc -eq 0 ] || fail "$opt: exit code $rc: $out"
done
case $(env -u QT_QPA_PLATFORM "$sjis/tarnick" --help) in "Usage: tarnick"*) ;; *) fail "--help printed no usage" ;; esac
: >"$work/--help"
(cd "$work" && QT_QPA_PLATFORM=offscreen HOME="$work" timeout -s TERM 3 "$sjis/tarnick" -- --help >/dev/null 2>&1)
rc=$?
[ $rc -eq 124 ] || fail "'-- --help' ended with $rc, not by the timeout"

# No display: one line, exit code 1.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$sjis/tarnick" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "no display: exit code $rc"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "no display: more than one line: $err"
case $err in "tarnick: no display could be opened"*) ;; *) fail "no display said: $err" ;; esac
err=$(env -u QT_QPA_PLATFORM DISPLAY=:31999 "$sjis/tarnick" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "unreachable display: $rc: $err"

# A read-only portable copy, run by a user who cannot write it: its presets
# are read, the settings go to that user's folders.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  ro="$work/readonly"
  portable "$ro"
  chmod 755 "$ro"
  chmod -R a+rX "$work"
  home="$work/home"
  mkdir -p "$home" && chown nobody "$home"
  as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" "$@"; }
  out=$(cd "$home" && as_nobody "$ro/tarnick-cli" --list-presets 2>&1) || fail "read-only folder: --list-presets: $out"
  [ "$(printf '%s\n' "$out" | head -1 | cut -f1)" = 1 ] || fail "read-only folder: no presets: $out"
  (cd "$home" && as_nobody QT_QPA_PLATFORM=offscreen timeout -s TERM 3 "$ro/tarnick" >/dev/null 2>&1)
  [ $? -eq 124 ] || fail "read-only folder: the window did not stay up"
  [ -f "$home/.config/tarnick/Tarnick.ini" ] || fail "read-only folder: settings not in the user's folder"
  [ ! -e "$ro/Tarnick.ini" ] || fail "read-only folder: written into"
else
  echo "read-only copy: not tried (needs root and setpriv to become another user)"
fi

[ $failures -eq 0 ] || exit 1
echo "odd starts: all held"
