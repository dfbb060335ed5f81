#!/usr/bin/env bash
# The formatting test: every C++ file git tracks is as .clang-format has it.
# Usage: check_format.sh CLANG_FORMAT (run from the source folder)
set -euo pipefail
git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$1" --dry-run -Werror
