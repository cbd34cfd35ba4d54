#!/usr/bin/env bash
# check_library_cycles.sh SOURCE_DIR [LIBRARY_GRAPH]: no two libraries depend
# on each other, directly or round a longer chain, by an include or by a
# link. A library is the folder whose CMakeLists.txt defines it; a file
# belongs to the nearest such folder above it (or to its own folder, when
# none is known). A production file in library A that includes a header of
# library B is an edge A -> B, and so is A linking B. LIBRARY_GRAPH (written
# by tests/tree/CMakeLists.txt: target, folder, linked targets) adds the
# links; each include must then have a link behind it, directly or through
# what A links, or the program links only by luck. Tests, benchmarks, fuzzers
# and examples sit above everything and are left out. Each cycle is reported
# as its chain of libraries with one line per edge, so the line to move is
# named.
set -euo pipefail
src="$1"
graph_file="${2:-}"
# shellcheck source=tests/tree/tree_sources.sh
. "$(dirname "$0")/tree_sources.sh"
cd "$src"
# One grep over the tree; python3 builds the graph and finds the cycles.
tree_sources | grep -vE '^(build|build-[^/]*|tests|bench|fuzz|examples)/' | tr '\n' '\0' \
  | { xargs -0 -r grep -nHE '^\s*#\s*include\s+"[^"]+"' -- || true; } \
  | JQ_LIBRARY_GRAPH="$graph_file" python3 -c '
import os, re, sys

TOP = re.compile(r"^(tests|bench|fuzz|examples|build[^/]*)(/|$)")
libraries = {}  # folder -> names of the targets defined there
target_folder = {}
links = {}  # folder -> linked targets
graph_path = os.environ.get("JQ_LIBRARY_GRAPH", "")
if graph_path and os.path.exists(graph_path):
    for row in open(graph_path, encoding="utf-8"):
        parts = row.rstrip("\n").split("\t")
        if len(parts) < 2 or TOP.match(parts[1]):
            continue
        name, folder = parts[0], parts[1] or "."
        libraries.setdefault(folder, set()).add(name)
        target_folder[name] = folder
        links.setdefault(folder, set()).update((parts[2] if len(parts) > 2 else "").split())
elif graph_path:
    print("library graph %s missing: links are not read" % graph_path)

# A library made of a folder and its subfolders (jq_folder_library ...
# RECURSE) is one node, also in a tree configured without it (the sanitizer
# trees leave the program and its grid out): found from its CMakeLists.txt.
recursive = []
for top, dirs, files in os.walk("."):
    dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not TOP.match(os.path.normpath(os.path.join(top, d))))
    if "CMakeLists.txt" in files:
        with open(os.path.join(top, "CMakeLists.txt"), encoding="utf-8") as fh:
            if re.search(r"jq_folder_library\s*\(\s*\w+\s+RECURSE\b", fh.read()):
                recursive.append(os.path.normpath(top))
recursive.sort(key=len, reverse=True)

def library_of(folder):
    for top in recursive:
        if folder == top or folder.startswith(top + "/"):
            return top
    probe = folder
    while True:
        if probe in libraries:
            return probe
        if probe in (".", ""):
            return folder
        probe = os.path.dirname(probe) or "."

edges = {}  # (from, to) -> first include line seen
graph = {}
for hit in sys.stdin:
    m = re.match(r"([^:]+):(\d+):\s*#\s*include\s+\"([^\"]+)\"", hit)
    if not m:
        continue
    path, line, header = m.groups()
    src = library_of(os.path.dirname(path) or ".")
    dst = library_of(os.path.dirname(header) or ".")
    graph.setdefault(src, set())
    if src == dst:
        continue
    graph[src].add(dst)
    graph.setdefault(dst, set())
    edges.setdefault((src, dst), "%s:%s: #include \"%s\"" % (path, line, header))

# The links, as edges between library folders.
link_graph = {}
for folder, names in links.items():
    for name in names:
        to = target_folder.get(name)
        if to is None or to == folder:
            continue
        link_graph.setdefault(folder, set()).add(to)
        graph.setdefault(folder, set()).add(to)
        graph.setdefault(to, set())
        edges.setdefault((folder, to), "%s/CMakeLists.txt: links %s" % (folder, name))

def linked(a, b):
    seen, todo = {a}, [a]
    while todo:
        for nxt in link_graph.get(todo.pop(), ()):
            if nxt == b:
                return True
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return False

unlinked = []
if libraries:
    for (a, b), where in sorted(edges.items()):
        if a in libraries and b in libraries and "#include" in where and not linked(a, b):
            unlinked.append("  %s (%s does not link %s)" % (where, a, b))

# Strongly connected components (Tarjan, iterative): every component of more
# than one library holds at least one cycle.
index, low, on_stack, stack, comps = {}, {}, set(), [], []
counter = 0
for root in sorted(graph):
    if root in index:
        continue
    work = [(root, iter(sorted(graph[root])))]
    index[root] = low[root] = counter; counter += 1
    stack.append(root); on_stack.add(root)
    while work:
        node, it = work[-1]
        advanced = False
        for nxt in it:
            if nxt not in index:
                index[nxt] = low[nxt] = counter; counter += 1
                stack.append(nxt); on_stack.add(nxt)
                work.append((nxt, iter(sorted(graph[nxt]))))
                advanced = True
                break
            if nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if advanced:
            continue
        work.pop()
        if work:
            low[work[-1][0]] = min(low[work[-1][0]], low[node])
        if low[node] == index[node]:
            comp = []
            while True:
                w = stack.pop(); on_stack.discard(w); comp.append(w)
                if w == node:
                    break
            if len(comp) > 1:
                comps.append(sorted(comp))

def shortest_cycle(start, members):
    # Breadth first from start back to start inside the component.
    prev = {start: None}
    queue = [start]
    while queue:
        nxt_queue = []
        for node in queue:
            for nxt in sorted(graph[node]):
                if nxt not in members:
                    continue
                if nxt == start:
                    chain = [node]
                    while prev[chain[-1]] is not None:
                        chain.append(prev[chain[-1]])
                    return list(reversed(chain)) + [start]
                if nxt not in prev:
                    prev[nxt] = node
                    nxt_queue.append(nxt)
        queue = nxt_queue
    return [start]

failed = False
if unlinked:
    failed = True
    print("includes with no link behind them:")
    print("\n".join(unlinked))
for comp in comps:
    members = set(comp)
    failed = True
    print("cycle among %d libraries: %s" % (len(comp), " ".join(comp)))
    # One shortest cycle through each library, each chain printed once.
    seen = set()
    for lib in comp:
        chain = shortest_cycle(lib, members)
        key = frozenset(zip(chain, chain[1:]))
        if key in seen:
            continue
        seen.add(key)
        print("  " + " -> ".join(chain))
        for a, b in zip(chain, chain[1:]):
            print("    " + edges[(a, b)])
if failed:
    sys.exit(1)
print("library cycles: none among %d libraries, %d edges (%d libraries with their links)"
      % (len(graph), len(edges), len(libraries)))
'
