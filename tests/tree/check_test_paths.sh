#!/usr/bin/env bash
# check_test_paths.sh SOURCE_DIR: tests write only inside their own folders.
# Each test program gets a temporary home (support/test_home.cpp) and TMPDIR
# points into it, so a name taken from TMPDIR is removed with the program's
# folder; a fixed path under /tmp or /var/tmp is not, and two programs
# running at once would overwrite each other's file there.
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- 'tests/*' 'bench/*' 'fuzz/*' \
    | grep -E '\.(h|hpp|c|cpp|cxx)$')
else
  mapfile -t files < <(find tests bench fuzz -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' \
    -o -name '*.cpp' -o -name '*.cxx' \) -print)
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
[ "${#existing[@]}" -eq 0 ] && exit 0
# Only calls that make files count: texts that merely look like such a path
# (a file dialog's answer, a path conversion) write nothing.
write='(\.save|ofstream|fopen|open|QFile|create_directories|mkdir|mkdtemp|mkstemp)[[:space:]]*[({][^;]*'
if hits=$(grep -nE "$write\"/(var/)?tmp(/|\")" "${existing[@]}"); then
  echo "$hits" | sed 's/$/: a fixed path in the system temporary folder; take the folder from TMPDIR or the harness/'
  exit 1
fi
