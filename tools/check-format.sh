#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from what clang-format makes of it (.clang-format).
# Run by CTest as the "Format" test; run by hand with the source folder as its argument.
set -euo pipefail
top=${1:-$(dirname "$0")/..}
formatter=${CLANG_FORMAT:-clang-format}
cd "$top"
dirs=()
for d in app data engine exchange platform reports reportkit tests tools widgets; do
  [ -d "$d" ] && dirs+=("$d")
done
find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
  xargs -0 -r "$formatter" --dry-run --Werror
