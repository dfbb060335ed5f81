#!/usr/bin/env bash
# The README starts where a user starts: its first commands are the two of
# ./run that set up a fresh machine (the demo and the tests, which .ci/run
# runs), and "your own video in three commands" comes within its first 60
# lines, whatever is added further down.
# Usage: tests/readme_test.sh <source folder>
set -euo pipefail
source=$1
readme=$source/README.md
failed=0
first=$(awk '/^```/ { if (open) exit; open = 1; next } open' "$readme" | sed 's/ *#.*//')
[ "$first" = $'./run demo\n./run test' ] || { echo "the README's first commands are not ./run demo and ./run test: $first"; failed=1; }
line=$(grep -n -m1 '^## Your own video in three commands$' "$readme" | cut -d: -f1)
if [ -z "$line" ] || [ "$line" -gt 60 ]; then
  echo "\"Your own video in three commands\" is not within the first 60 lines (line ${line:-none})"
  failed=1
fi
grep -qx './run test' "$source/.ci/run" || { echo ".ci/run does not run the README's test command"; failed=1; }
exit $failed
