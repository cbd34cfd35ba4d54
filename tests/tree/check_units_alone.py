"""Compiles each production unit alone; called by check_units_alone.sh.

argv: the build tree (its compile_commands.json), the source tree, and
optionally the units to check (paths from the source root; all otherwise).
A unity batch includes
several units, so a unit that lacks an include or a qualification can lean
on a batch-mate's, and a new file that regroups the batches then breaks a
unit its author never opened. Each unit a batch includes is compiled alone
here with the flags of its batch (its target's), syntax only. The
precompiled standard and Qt headers are left out: every unit names what it
uses, so a tree configured without them builds too.
Each failure is printed with the compiler's first lines; the exit code is 1
if any unit fails.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

PRODUCTION = ("platform/", "transport/", "device_api/", "components/", "grid/", "desktop/")
BATCH_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def alone_command(command, unit):
    """The batch's command made into a syntax-only compile of one unit."""
    args = shlex.split(command)
    out = []
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            i += 2
            continue
        if a in ("-MD", "-MMD", "-Winvalid-pch"):
            i += 1
            continue
        out.append(a)
        i += 1
    return out + ["-fsyntax-only", unit]


def units(build, source_root):
    """(relative unit path, command) for each production unit of a batch."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    found = {}
    for e in entries:
        batch = e["file"]
        if "/Unity/unity_" not in batch:
            continue
        with open(batch, encoding="utf-8") as f:
            for line in f:
                m = BATCH_INCLUDE.match(line)
                if not m:
                    continue
                path = m.group(1)
                rel = os.path.relpath(path, source_root)
                if rel.startswith(PRODUCTION) and rel not in found:
                    found[rel] = (e["directory"], alone_command(e["command"], path))
    return found


def compile_one(item):
    rel, (directory, args) = item
    run = subprocess.run(args, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return rel, run.returncode, run.stdout


def main():
    build = os.path.abspath(sys.argv[1])
    source_root = os.path.abspath(sys.argv[2])
    todo = units(build, source_root)
    wanted = set(sys.argv[3:])
    if wanted:
        unknown = wanted - set(todo)
        if unknown:
            print(f"units alone: not a unit of a unity batch here: {' '.join(sorted(unknown))}")
            return 1
        todo = {k: v for k, v in todo.items() if k in wanted}
    if not todo:
        print("units alone: no unity batches in this tree (each unit is compiled alone already)")
        return 0
    jobs = int(os.environ.get("JQ_UNITS_ALONE_JOBS", "0")) or len(os.sched_getaffinity(0))
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for rel, rc, text in pool.map(compile_one, sorted(todo.items())):
            if rc != 0:
                failed.append(rel)
                lines = text.splitlines()
                print(f"{rel}: does not compile alone (an include or a name it takes from elsewhere):", flush=True)
                print("\n".join("  " + l for l in lines[:20]), flush=True)
                if len(lines) > 20:
                    print(f"  ... {len(lines) - 20} more lines")
    if failed:
        print(f"units alone: {len(failed)} of {len(todo)} units fail: {' '.join(failed)}")
        return 1
    print(f"units alone: {len(todo)} units of unity batches compile alone")
    return 0


if __name__ == "__main__":
    sys.exit(main())
