#!/usr/bin/env bash
# Makes docs/chelsea.png, the README's picture, with the project's own tools:
# the cat photo of python3-skimage's data as a chunk movie of one frame, in
# the default look, exported as chunkplay shows it on a 4:3 screen (960x720).
# Usage: docs/make_picture.sh [build folder, build/release by default]
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$docs/../build/release}" && pwd)/bin
photo=/usr/lib/python3/dist-packages/skimage/data/chelsea.png
[ -f "$photo" ] || { echo "no $photo: install python3-skimage" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/chunkmovie" import "$photo" --hold 0 -o "$work/chelsea.cmv" -q
"$bin/chunkmovie" export "$work/chelsea.cmv" -o "$docs/chelsea.png" -q
