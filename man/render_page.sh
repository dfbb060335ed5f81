#!/usr/bin/env bash
# Renders one manual page as `man -l` shows it and fails on any warning from
# man or groff, or when man's index could not read the page's NAME line.
# Exits 77 (skipped) where man-db is not installed.
# A page of section 1 has an EXIT STATUS, one of section 3 a RETURN VALUE.
# Usage: man/render_page.sh <page.1 or page.3>
set -uo pipefail
page=$1
command -v man >/dev/null && command -v lexgrog >/dev/null || { echo "man-db is not installed"; exit 77; }
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$page: $warnings"
  exit 1
fi
name=$(basename "$page")
program=${name%.*}
if ! lexgrog "$page" | grep -q ": \"$program - "; then
  echo "$page: the NAME line does not start with \"$program \\- \""
  exit 1
fi
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -E UTF-8 -l "$page" 2>/dev/null)
outcome="EXIT STATUS"
[ "${name##*.}" = 3 ] && outcome="RETURN VALUE"
for section in NAME SYNOPSIS DESCRIPTION "$outcome" EXAMPLES COPYRIGHT; do
  grep -qx "$section" <<<"$text" || { echo "$page: no $section section"; exit 1; }
done
tr -s " \n" "  " <<<"$text" | grep -q "MIT licence" || { echo "$page: the licence is not stated"; exit 1; }
