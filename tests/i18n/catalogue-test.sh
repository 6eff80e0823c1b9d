#!/usr/bin/env bash
# The catalogue is whole: lupdate, run over the code as the build runs it,
# finds no text that the .ts files lack or no longer need, and every
# Japanese text is finished.
# Usage: catalogue-test.sh LUPDATE SOURCE_DIR -- LUPDATE_OPTIONS...
set -euo pipefail
lupdate="$1"
src="$2"
shift 3
work="$(mktemp -d "${TMPDIR:-/tmp}/tarnick-catalogue-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
for ts in "$src"/i18n/tarnick_*.ts; do
  name="$(basename "$ts")"
  cp "$ts" "$work/$name"
  extra=()
  [ "$name" = tarnick_en.ts ] && extra=(-pluralonly)
  (cd "$src" && "$lupdate" "$@" "${extra[@]}" -extensions cpp,h app engine platform toolkit controls \
    -ts "$work/$name") >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log"; exit 1; }
  if ! diff -u "$ts" "$work/$name"; then
    echo "FAIL: $name is not what lupdate makes of the code (cmake --build build --target update_translations)"
    failures=$((failures + 1))
  fi
  if grep -nE 'type="(unfinished|vanished|obsolete)"' "$work/$name"; then
    echo "FAIL: $name holds unfinished or stale entries"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || exit 1
echo "catalogue: every text translated"
