# Sourced by the tree checks: tree_sources lists the C and C++ files of the
# tree, one path a line from the root, as git knows them (tracked and new
# files, without what it ignores) or, outside a git checkout, as they lie;
# files deleted but still tracked are left out.
tree_sources() {
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp' '*.cxx'
  else
    find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.cxx' \) \
      -print | sed 's|^\./||' | sort
  fi | while IFS= read -r f; do [ -f "$f" ] && printf '%s\n' "$f"; done
}
