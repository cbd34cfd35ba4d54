#!/usr/bin/env bash
# check_format.sh SOURCE_DIR CLANG_FORMAT: every source file, tests,
# benchmarks, fuzz targets and examples included, is laid out as
# .clang-format says. A file that is not prints clang-format's first
# differences; `clang-format-14 -i FILE` lays it out. Another clang-format
# than version 14 lays some lines out differently, so without version 14
# the check fails instead of judging.
set -euo pipefail
src="$1"
tool="${2:-}"
if [ -z "$tool" ] || [[ "$tool" == *NOTFOUND ]] || ! version=$("$tool" --version 2> /dev/null); then
  echo "check_format: clang-format 14 is not installed (scripts/setup installs it)"
  exit 1
fi
if [[ "$version" != *"version 14."* ]]; then
  echo "check_format: $tool is not clang-format 14 ($version)"
  exit 1
fi
cd "$src"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp' '*.cxx')
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.cxx' \) -print | sed 's|^\./||')
fi
sources=()
for f in "${files[@]}"; do
  case "$f" in
    build/*|build-*/*) ;;
    *) [ -f "$f" ] && sources+=("$f") ;;
  esac
done
if ! out=$("$tool" --dry-run --Werror "${sources[@]}" 2>&1); then
  head -60 <<< "$out"
  places=$(grep -c 'error:' <<< "$out" || true)
  differing=$(grep 'error:' <<< "$out" | cut -d: -f1 | sort -u | wc -l)
  echo "check_format: $places places in $differing files differ from .clang-format"
  exit 1
fi
echo "check_format: ${#sources[@]} files laid out as .clang-format says"
