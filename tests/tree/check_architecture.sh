#!/usr/bin/env bash
# check_architecture.sh SOURCE_DIR: ARCHITECTURE.md stays a true map. Its
# library table (the rows "| `folder` | `target` | ... |") names every
# library target the CMake files make outside the tests, with the folder
# that makes it, and no other; and every path or file name it writes in
# backticks is in the tree (a bare file name anywhere in it, or a system
# header).
set -euo pipefail
src="$1"
cd "$src"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  list() { git ls-files -co --exclude-standard; }
else
  list() { find . -path ./build -prune -o -path './build-*' -prune -o -type f -print | sed 's|^\./||'; }
fi
list | grep -vE '^(build|build-[^/]*)/' | python3 -c '
import os, re, sys

files = [l.rstrip("\n") for l in sys.stdin if l.strip()]
present = set(f for f in files if os.path.exists(f))
folders = set()
for f in present:
    d = os.path.dirname(f)
    while d:
        folders.add(d)
        d = os.path.dirname(d)
names = set(os.path.basename(f) for f in present)
doc = open("ARCHITECTURE.md", encoding="utf-8").read()
failed = []

# The library targets of the CMake files, by folder.
made = {}
for f in sorted(present):
    if os.path.basename(f) != "CMakeLists.txt" or re.match(r"(tests|bench|fuzz|examples)/", f):
        continue
    text = open(f, encoding="utf-8").read()
    folder = os.path.dirname(f)
    for m in re.finditer(r"^\s*(?:add_library|jq_folder_library|jq_api_library)\(\s*([A-Za-z_][\w]*)", text, re.M):
        made[m.group(1)] = folder

listed = {}
for m in re.finditer(r"^\|\s*`([^`]+)`\s*\|\s*`([^`]+)`\s*\|", doc, re.M):
    listed[m.group(2)] = m.group(1).rstrip("/")
for target in sorted(set(made) - set(listed)):
    failed.append("library %s (%s) is missing from the library table" % (target, made[target]))
for target in sorted(set(listed) - set(made)):
    failed.append("library table names %s, which no CMake file makes" % target)
for target in sorted(set(made) & set(listed)):
    if made[target] != listed[target]:
        failed.append("library table puts %s in %s; CMake makes it in %s" % (target, listed[target], made[target]))

# Paths and file names in backticks.
extensions = ("h", "hpp", "c", "cpp", "cmake", "sh", "md", "txt", "map", "py", "json")
for lineno, line in enumerate(doc.splitlines(), 1):
    for token in re.findall(r"`([^`\s]+)`", line):
        if re.search(r"[<>*{}$]|\.\.\.|::|\(", token):
            continue
        path = token.rstrip("/")
        bare = "/" not in path
        if bare and not re.fullmatch(r"[\w.+-]+\.(%s)" % "|".join(extensions), path):
            continue
        if not bare and not re.fullmatch(r"[\w.+/-]+", path):
            continue
        # A slash also joins names ("Get/Set..."): a path starts at a top folder
        # of the tree or names a file by its extension.
        if not bare and path.split("/")[0] not in folders and not path.endswith(tuple("." + e for e in extensions)):
            continue
        # A bare header may be one of the system.
        ok = (path in names or os.path.exists("/usr/include/" + path)) if bare else (path in present or path in folders)
        if not ok:
            failed.append("ARCHITECTURE.md:%d: `%s` is not in the tree" % (lineno, token))

for f in failed:
    print(f)
if failed:
    sys.exit(1)
print("architecture map: %d libraries, every named path there" % len(made))
'
