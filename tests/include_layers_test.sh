#!/usr/bin/env bash
# The include graph of the tree: every quoted include of a folder points to
# its own folder or to a layer below it, and no units (a header and its .cpp)
# use each other in a circle. Layers, lowest first: bench ← measure ← results ← cli, and the HTML
# writer (html), which knows none of them, under cli; the
# window (app) uses bench, measure and results, never cli; the fuzzers use the
# core, the readers of results and the server's parsers; the results server
# (server) uses results and html, never cli or app; the benchmarks use what
# they measure, the server's load included. tests/<folder> may include what
# <folder> may, and the test helpers of tests/<those>; so may the fuzzers.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
exec python3 - "$root" <<'PY'
import os, re, sys

root = sys.argv[1]
allowed = {
    "bench": {"bench"},
    "measure": {"bench", "measure"},
    "results": {"bench", "measure", "results"},
    "html": {"html"},
    "cli": {"bench", "measure", "results", "html", "cli"},
    "server": {"bench", "measure", "results", "html", "server"},
    "app": {"bench", "measure", "results", "app"},
    "fuzz": {"bench", "measure", "results", "server", "fuzz"},
    "benchmarks": {"bench", "measure", "results", "app", "server", "benchmarks"},
}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
graph, problems = {}, []
for top in sorted(allowed) + ["tests"]:
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            parts = path.split("/")
            layer = parts[1] if parts[0] == "tests" else parts[0]
            if layer not in allowed:
                continue
            with open(os.path.join(root, path), encoding="utf-8") as f:
                targets = include.findall(f.read())
            edges = []
            for target in targets:
                if "/" not in target:  # a helper beside the file
                    edges.append(os.path.join(os.path.dirname(path), target))
                    continue
                # Tests and fuzzers may also use the test helpers of the
                # layers they may use.
                bits = target.split("/")
                helper = bits[0] == "tests" and parts[0] in ("tests", "fuzz")
                used = bits[1] if helper else bits[0]
                if used not in allowed[layer]:
                    problems.append(f"{path}: includes {target}, above its layer {layer}")
                edges.append(target)
            unit = os.path.splitext(path)[0]
            graph.setdefault(unit, set()).update(
                os.path.splitext(edge)[0] for edge in edges if os.path.splitext(edge)[0] != unit)

# A circle: a unit that reaches itself through the includes of its header
# and its source.
state = {}
def visit(node, trail):
    state[node] = "open"
    for nxt in sorted(graph.get(node, [])):
        if state.get(nxt) == "open":
            problems.append("include circle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
        elif nxt not in state:
            visit(nxt, trail + [nxt])
    state[node] = "done"
for node in sorted(graph):
    if node not in state:
        visit(node, [node])

for problem in problems:
    print(problem)
print(f"{len(graph)} units checked, {len(problems)} problems")
sys.exit(1 if problems else 0)
PY
