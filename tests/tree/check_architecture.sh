#!/usr/bin/env bash
# check_architecture.sh SOURCE_DIR [LIBRARY_GRAPH]: ARCHITECTURE.md stays a
# true map. check_architecture.py reads each of its tables and checked rules
# against the tree (the layers against LIBRARY_GRAPH, written by
# tests/tree/CMakeLists.txt: target, folder, linked targets) and finds every
# path or file name it writes in backticks.
set -euo pipefail
src="$1"
graph="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
cd "$src"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  list() { git ls-files -co --exclude-standard; }
else
  list() { find . -path ./build -prune -o -path './build-*' -prune -o -type f -print | sed 's|^\./||'; }
fi
list | grep -vE '^(build|build-[^/]*)/' | python3 "$here/check_architecture.py" "$graph"
