#!/usr/bin/env bash
# tarnick-cli(1) as built. "options": the options its OPTIONS section names
# are those --help names, no more and no fewer, and the installed .gz holds
# the same page. "groff": the page formats without one warning (skipped
# without groff).
# Usage: man-page-test.sh options|groff PAGE TARNICK_CLI
set -uo pipefail
mode="$1"
page="$2"
program="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -r "$page" ] || fail "no page at $page"

case "$mode" in
options)
  # The tag line after each .TP of the OPTIONS section, its fonts and
  # escaped hyphens undone, cut into words.
  from_page="$(awk '/^\.SH /{inside = ($2 == "OPTIONS")} inside && tag {print; tag = 0}
                    inside && /^\.TP/{tag = 1}' "$page" |
    sed -E 's/\\f[BIRP]//g; s/\\-/-/g' | tr ', ' '\n\n' | grep -E '^-' | LC_ALL=C sort -u)"
  # The synopsis column of --help: an indented line up to its first gap.
  from_help="$("$program" --help | grep -E '^  -' | sed -E 's/^  //; s/  .*//' |
    tr ', ' '\n\n' | grep -E '^-' | LC_ALL=C sort -u)"
  [ -n "$from_help" ] || fail "--help names no option"
  [ "$(wc -l <<<"$from_help")" -ge 30 ] || fail "--help names only: $from_help"
  if [ "$from_page" != "$from_help" ]; then
    diff <(echo "$from_help") <(echo "$from_page") | sed 's/^</only in --help:/; s/^>/only in the page:/' >&2
    fail "the page and --help name different options"
  fi
  gzip -dc "$page.gz" | cmp -s - "$page" || fail "$page.gz does not hold $page"
  echo "$(wc -l <<<"$from_help") options, the same in --help and the page"
  ;;
groff)
  command -v groff >/dev/null || { echo "SKIP: groff is not installed"; exit 77; }
  warnings="$(groff -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  if command -v man >/dev/null; then
    warnings="$(MANWIDTH=80 man --warnings -l "$page.gz" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man warns: $warnings"
  fi
  echo "no warnings"
  ;;
*) fail "unknown mode $mode" ;;
esac
