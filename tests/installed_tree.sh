# check_installed_tree BIN MAN1 [PAGE_SUFFIX]: at least the four tools in
# BIN, a page in MAN1 for every program and a program for every page, the
# pages named <program>PAGE_SUFFIX (.1 unless told); each tool runs from
# there and names itself and its version. Sourced by the install and package
# tests.
check_installed_tree() {
  local bin=$1 man1=$2 suffix=${3:-.1} failed=0 program page
  for program in frameforge chunkplay deltapress framesplit; do
    [ -x "$bin/$program" ] || { echo "missing: $bin/$program"; failed=1; }
  done
  for program in "$bin"/*; do
    page="$man1/$(basename "$program")$suffix"
    [ -f "$page" ] || { echo "no manual page for $(basename "$program"): $page"; failed=1; }
  done
  for page in "$man1"/*"$suffix"; do
    [ -x "$bin/$(basename "$page" "$suffix")" ] || { echo "a page without its program: $page"; failed=1; }
  done
  for program in frameforge chunkplay deltapress framesplit; do
    [ -x "$bin/$program" ] || continue
    if ! "$bin/$program" --version </dev/null | grep -q "^$program (chunkmovie) "; then
      echo "$program --version does not name it"
      failed=1
    fi
  done
  return $failed
}
