#!/usr/bin/env bash
# check_library_cycles.sh SOURCE_DIR: no two libraries include each other,
# directly or round a longer chain. One folder is one library, so the graph is
# read from the folders: a production file in folder A that includes a header
# in folder B is an edge A -> B. Tests, benchmarks, fuzzers and examples sit
# above everything and are left out; the program's folder desktop/ is one
# library like the others. Each cycle is reported as its chain of libraries
# with one include line per edge, so the line to move is named.
set -euo pipefail
src="$1"
cd "$src"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  list() { git ls-files -co --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp' '*.cxx'; }
else
  list() { find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' -o -name '*.cxx' \) \
    -print | sed 's|^\./||' | sort; }
fi
# One grep over the tree; python3 builds the graph and finds the cycles.
list | grep -vE '^(build|build-[^/]*|tests|bench|fuzz|examples)/' | tr '\n' '\0' \
  | { xargs -0 -r grep -nHE '^\s*#\s*include\s+"[^"]+"' -- || true; } \
  | python3 -c '
import os, re, sys

edges = {}  # (from, to) -> first include line seen
graph = {}
for hit in sys.stdin:
    m = re.match(r"([^:]+):(\d+):\s*#\s*include\s+\"([^\"]+)\"", hit)
    if not m:
        continue
    path, line, header = m.groups()
    src, dst = os.path.dirname(path) or ".", os.path.dirname(header) or "."
    graph.setdefault(src, set())
    if src == dst:
        continue
    graph[src].add(dst)
    graph.setdefault(dst, set())
    edges.setdefault((src, dst), "%s:%s: #include \"%s\"" % (path, line, header))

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

# The socket handler opens a SOCKS proxy of its own and the SOCKS client
# speaks through socket handlers: these two still include each other. Listed
# by their exact set, so that any library joining them fails the check.
KNOWN = [{"transport/tcp/client", "transport/tcp/proxy"}]

failed = False
for comp in comps:
    members = set(comp)
    if members in KNOWN:
        print("known include cycle, still to be broken: %s" % " ".join(comp))
        continue
    failed = True
    print("include cycle among %d libraries: %s" % (len(comp), " ".join(comp)))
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
print("library cycles: no other among %d libraries, %d edges" % (len(graph), len(edges)))
'
