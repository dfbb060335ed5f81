#!/usr/bin/env bash
# `cmake --install` of a build that made only some of the programs, as the
# demo's does: it installs those, each with its manual page, and leaves the
# rest out with a note instead of failing.
# Usage: tests/install_partial_test.sh <source folder>
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$source" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Debug -DCHUNKMOVIE_TESTS=OFF >/dev/null
cmake --build "$scratch/build" --target frameforge --parallel 2 >/dev/null
cmake --install "$scratch/build" --prefix "$scratch/prefix" >"$scratch/install.log"

failed=0
[ -x "$scratch/prefix/bin/frameforge" ] || { echo "frameforge was built but not installed"; failed=1; }
[ -f "$scratch/prefix/share/man/man1/frameforge.1" ] || { echo "frameforge's page was not installed"; failed=1; }
for program in chunkplay deltapress framesplit chunkmovie; do
  [ ! -e "$scratch/prefix/bin/$program" ] || { echo "$program was installed unbuilt"; failed=1; }
  [ ! -e "$scratch/prefix/share/man/man1/$program.1" ] || { echo "$program's page came without it"; failed=1; }
  grep -q "Left out: $program" "$scratch/install.log" || { echo "no note that $program was left out"; failed=1; }
done
((failed == 0)) || cat "$scratch/install.log"
exit $failed
