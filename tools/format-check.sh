#!/usr/bin/env bash
# Checks that every C++ line changed since the last whole-tree reformat (listed in
# .git-blame-ignore-revs), committed or not, is formatted as .clang-format says.
# Prints the changes clang-format would make and fails when there are any.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "format check: not a git checkout, skipped"
  exit 0
fi
base="$(grep -E '^[0-9a-f]{40}$' .git-blame-ignore-revs | tail -1 || true)"
if [ -z "$base" ] || ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  base=HEAD # a shallow clone without the reformat commit: only uncommitted changes
fi
formatter="$(command -v clang-format-diff-14 || command -v clang-format-diff || true)"
if [ -z "$formatter" ]; then
  echo "format check: clang-format-diff not found" >&2
  exit 1
fi
out="$(git diff -U0 --no-color "$base" -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' |
  "$formatter" -p1 -binary "$(command -v clang-format-14 || command -v clang-format)")"
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "format check: the lines above are not formatted (run clang-format -i on the files)" >&2
  exit 1
fi
echo "format check: clean"
