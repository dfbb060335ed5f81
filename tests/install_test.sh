#!/usr/bin/env bash
# `cmake --install` of a build into a fresh prefix: programs in bin/, one
# manual page for each in share/man/man1/ and no page without its program;
# every installed program runs from there.
# Usage: tests/install_test.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
source "$(dirname "$0")/installed_tree.sh"
check_installed_tree "$prefix/bin" "$prefix/share/man/man1"
