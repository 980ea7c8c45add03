#!/usr/bin/env bash
# Checks the tree's layers: core (no Qt) <- render (Qt Gui) <- ui (Qt Widgets) <- cli, app; and
# that the folders of src/ depend downwards only, with no cycle of any length between them.
set -euo pipefail
cd "$(dirname "$0")/../src"
exec python3 - <<'PY'
import os, re, sys

LAYER = {"core": 0, "render": 1, "ui": 2, "cli": 3, "app": 3}
include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

def folder(path):
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] in ("core", "ui") and len(parts) > 2 else parts[0]

edges, problems = {}, []
for root, _, files in os.walk("."):
    for name in files:
        if not name.endswith((".h", ".cpp")):
            continue
        path = os.path.relpath(os.path.join(root, name), ".")
        lib, src_folder = path.split("/")[0], folder(path)
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = include.match(line)
                if not m:
                    continue
                kind, target = m.groups()
                where = f"src/{path}:{number}"
                if kind == "<":
                    if lib == "core" and re.match(r"Q[A-Za-z]*($|/)|qt", target):
                        problems.append(f"{where}: the core includes Qt <{target}>")
                    continue
                to_lib = target.split("/")[0]
                if to_lib not in LAYER:
                    continue
                if LAYER[to_lib] > LAYER[lib] or (LAYER[to_lib] == LAYER[lib] and to_lib != lib):
                    problems.append(f"{where}: {lib} includes {to_lib} (\"{target}\"), a layer above it")
                to_folder = folder(target)
                if to_folder != src_folder:
                    edges.setdefault(src_folder, set()).add(to_folder)

# A cycle of any length between folders.
state, stack = {}, []
def visit(node):
    state[node] = 1
    stack.append(node)
    for nxt in sorted(edges.get(node, ())):
        if state.get(nxt) == 1:
            cycle = stack[stack.index(nxt):] + [nxt]
            problems.append("folders include each other in a cycle: " + " -> ".join(f"src/{c}" for c in cycle))
        elif nxt not in state:
            visit(nxt)
    stack.pop()
    state[node] = 2
for node in sorted(edges):
    if node not in state:
        visit(node)

for p in problems:
    print(p, file=sys.stderr)
if problems:
    sys.exit(1)
print("folder includes: the core has no Qt, the layers depend downwards, no folders form a cycle")
PY
