#!/usr/bin/env bash
# Checks that the lines the latest change touched follow .clang-format: the
# change since main on a branch, the latest commit (a merge with all it
# brings) on main itself. Untouched code keeps the layout it has. The tests
# are left out: their dialogs are driven by calls with two lambdas, which
# clang-format would always break apart, re-laying whole test bodies for a
# one-line change.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
if ! git rev-parse --verify -q HEAD~1 >/dev/null 2>&1; then
  echo "format check skipped: no git history here"
  exit 0
fi
if ! command -v git-clang-format >/dev/null; then
  echo "format check skipped: git-clang-format is not installed (scripts/setup.sh --test installs it)"
  exit 0
fi
base=HEAD~1
for ref in main origin/main; do
  mb="$(git merge-base HEAD "$ref" 2>/dev/null)" || continue
  [ "$mb" != "$(git rev-parse HEAD)" ] && base="$mb"
  break
done
out="$(git clang-format --diff "$base" -- src bench)"
if [ "${out#diff}" != "$out" ]; then
  printf '%s\n' "$out"
  echo "format check failed: lines changed since $(git rev-parse --short "$base") do not follow .clang-format;"
  echo "run: git clang-format $(git rev-parse --short "$base")"
  exit 1
fi
echo "format check passed (changes since $(git rev-parse --short "$base"))"
