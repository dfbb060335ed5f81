# check_installed_tree BIN MAN1: at least the four tools in BIN, a page in
# MAN1 for every program and a program for every page; each tool runs from
# there and names itself and its version. Sourced by the install and package
# tests.
check_installed_tree() {
  local bin=$1 man1=$2 failed=0 program page
  for program in frameforge chunkplay deltapress framesplit; do
    [ -x "$bin/$program" ] || { echo "missing: $bin/$program"; failed=1; }
  done
  for program in "$bin"/*; do
    page="$man1/$(basename "$program").1"
    [ -f "$page" ] || { echo "no manual page for $(basename "$program"): $page"; failed=1; }
  done
  for page in "$man1"/*.1; do
    [ -x "$bin/$(basename "$page" .1)" ] || { echo "a page without its program: $page"; failed=1; }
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
