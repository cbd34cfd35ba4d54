#!/usr/bin/env bash
# check_format.sh SOURCE_DIR CLANG_FORMAT: the production code (everything
# but tests, benchmarks, fuzz targets and examples) is laid out as
# .clang-format says. A file that is not prints clang-format's first
# differences; `clang-format -i FILE` lays it out.
set -euo pipefail
src="$1"
tool="$2"
cd "$src"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp' '*.cxx')
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.cxx' \) -print | sed 's|^\./||')
fi
production=()
for f in "${files[@]}"; do
  case "$f" in
    build/*|build-*/*|tests/*|bench/*|fuzz/*|examples/*) ;;
    *) [ -f "$f" ] && production+=("$f") ;;
  esac
done
if ! out=$("$tool" --dry-run --Werror "${production[@]}" 2>&1); then
  head -60 <<< "$out"
  places=$(grep -c 'error:' <<< "$out" || true)
  differing=$(grep 'error:' <<< "$out" | cut -d: -f1 | sort -u | wc -l)
  echo "check_format: $places places in $differing files differ from .clang-format"
  exit 1
fi
echo "check_format: ${#production[@]} files laid out as .clang-format says"
