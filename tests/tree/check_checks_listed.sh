#!/usr/bin/env bash
# check_checks_listed.sh BUILD_DIR SOURCE_DIR: every check that tests/tree
# defines is listed by ctest in BUILD_DIR. A check whose condition reads a
# variable not yet declared on a first configure vanishes from the run, and a
# check that is not run passes unseen; scripts/test calls this on its normal
# tree, where every check belongs.
set -euo pipefail
dir="$1"
src="$2"
defined="$(sed -nE 's/^[[:space:]]*add_test\([[:space:]]*NAME[[:space:]]+([A-Za-z0-9_]+).*/\1/p' \
  "$src/tests/tree/CMakeLists.txt" | sort -u)"
if [ -z "$defined" ]; then
  echo "check_checks_listed: no add_test(NAME ...) found in $src/tests/tree/CMakeLists.txt"
  exit 1
fi
listed="$(cd "$dir" && ctest -N -L '^tree$' \
  | sed -nE 's/^[[:space:]]*Test[[:space:]]+#[0-9]+: ([A-Za-z0-9_]+).*/\1/p' | sort -u)"
missing="$(comm -23 <(printf '%s\n' "$defined") <(printf '%s\n' "$listed"))"
n_defined="$(printf '%s\n' "$defined" | grep -c .)"
n_listed="$(printf '%s\n' "$listed" | grep -c . || true)"
if [ -n "$missing" ]; then
  echo "check_checks_listed: tests/tree defines $n_defined checks, $dir lists $n_listed; not listed:" $missing
  exit 1
fi
echo "check_checks_listed: all $n_defined checks of tests/tree are listed in $dir"
