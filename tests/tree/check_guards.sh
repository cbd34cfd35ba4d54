#!/usr/bin/env bash
# check_guards.sh SOURCE_DIR: production code takes an update, controls or
# grid lock only through a guard (platform/classes/scoped_change.h and the
# grid's aliases), so the lock ends on every path out, also when the code
# between raises. A bare `BeginUpdate();`, `DisableControls();` or
# `LockUpdate();` fails the check, except where a lock is made of others:
# inside the lock's own begin function (a store locks its sub-stores), and
# in a destructor (an object quietened for good as it goes). The places
# listed in ALLOWED below hold a lock on purpose past the scope; each says why.
set -euo pipefail
src="$1"
# shellcheck source=tests/tree/tree_sources.sh
. "$(dirname "$0")/tree_sources.sh"
cd "$src"
tree_sources | grep -vE '^(build|build-[^/]*|tests|bench|fuzz|examples)/' | python3 -c '
import re, sys

GUARDS = {"platform/classes/scoped_change.h"}
# (file, function): a lock that outlives the scope on purpose.
ALLOWED = {
    # A collection read from a stream stays quiet until it is destroyed:
    # ending its update would lay the grid out by columns it does not show.
    ("grid/core/columns/db_grid_columns_ex.cpp", "TDBGridColumnsEx::LoadFromStream"),
}
BEGINS = re.compile(r"(?:^|::)~|(?:^|::)(?:Try)?(?:BeginUpdate|LockUpdate|LockLayout|DisableControls)$")
CALL = re.compile(r"(?<![\w~])(?:[\w\]\)]+(?:->|\.))*(BeginUpdate|DisableControls|LockUpdate)\(\);")
DECL = re.compile(r"^\s*(?:virtual\s+)?void\s+(?:BeginUpdate|DisableControls|LockUpdate)\(\)\s*(?:override\s*)?;")
FUNC = re.compile(r"^(?!namespace\b|class\b|struct\b|enum\b|union\b|template\b)[A-Za-z_].*?([\w:~]+)\([^;]*$")
INLINE = re.compile(r"\b([\w~]+)\([^()]*\)\s*(?:const\s*)?(?:override\s*)?(?:noexcept[^{]*)?\{")

failed = 0
for path in sys.stdin.read().split():
    if path in GUARDS:
        continue
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    except OSError:
        continue
    func = ""
    for no, raw in enumerate(lines, 1):
        line = raw.split("//", 1)[0]
        m = FUNC.match(line)
        if m:
            func = m.group(1)
        if DECL.match(line):
            continue
        hit = CALL.search(line)
        if not hit:
            continue
        here = func
        inline = INLINE.search(line[: hit.start()])
        if inline:
            here = inline.group(1)
        if BEGINS.search(here) or (path, here) in ALLOWED:
            continue
        print("%s:%d: bare %s() in %s: take it with a guard (ui::TUpdateLock, ui::TControlsDisabled, TGridUpdateLock, ...)"
              % (path, no, hit.group(1), here or "file scope"))
        failed += 1
if failed:
    print("check_guards: %d bare locks" % failed)
    sys.exit(1)
print("check_guards: every update, controls and grid lock is held by a guard")
'
