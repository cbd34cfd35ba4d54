#!/usr/bin/env bash
# check_test_paths.sh SOURCE_DIR: tests write only inside their own folders.
# Each test program gets a temporary home (support/test_home.cpp) and TMPDIR
# points into it, so a name taken from TMPDIR is removed with the program's
# folder; a fixed path under /tmp or /var/tmp is not, and two programs
# running at once would overwrite each other's file there.
set -euo pipefail
src="$1"
# shellcheck source=tests/tree/tree_sources.sh
. "$(dirname "$0")/tree_sources.sh"
cd "$src"
mapfile -t files < <(tree_sources | grep -E '^(tests|bench|fuzz)/')
[ "${#files[@]}" -eq 0 ] && exit 0
# Only calls that make files count: texts that merely look like such a path
# (a file dialog's answer, a path conversion) write nothing.
write='(\.save|ofstream|fopen|open|QFile|create_directories|mkdir|mkdtemp|mkstemp)[[:space:]]*[({][^;]*'
if hits=$(grep -nE "$write\"/(var/)?tmp(/|\")" "${files[@]}"); then
  echo "$hits" | sed 's/$/: a fixed path in the system temporary folder; take the folder from TMPDIR or the harness/'
  exit 1
fi
