#!/usr/bin/env bash
# Checks the tree's layers: core (no Qt) <- render (Qt Gui) <- ui (Qt Widgets) <- app, and
# render <- cli; that the folders of src/ depend downwards only, with no cycle of any length between
# them; and that ARCHITECTURE.md names the core's folders that exist, and no other.
set -euo pipefail
cd "$(dirname "$0")/../src"
exec python3 - <<'PY'
import os, re, sys

# What each library may include: ARCHITECTURE.md's table.
MAY = {"core": {"core"}, "render": {"core", "render"}, "ui": {"core", "render", "ui"},
       "cli": {"core", "render", "cli"}, "app": {"core", "render", "ui", "app"}}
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
                if to_lib not in MAY:
                    continue
                if to_lib not in MAY[lib]:
                    problems.append(f"{where}: {lib} includes {to_lib} (\"{target}\"), which it may not")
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

# ARCHITECTURE.md's list of the core's folders ("Inside the core, one folder per subsystem: ...").
with open("../ARCHITECTURE.md", encoding="utf-8") as f:
    text = f.read()
at = text.find("Inside the core")
listed = set(re.findall(r"`([a-z_]+)`", text[at:text.find("\n\n", at)])) if at >= 0 else set()
present = {d for d in os.listdir("core") if os.path.isdir(os.path.join("core", d))}
for d in sorted(present - listed):
    problems.append(f"ARCHITECTURE.md does not name the core's folder src/core/{d}")
for d in sorted(listed - present):
    problems.append(f"ARCHITECTURE.md names src/core/{d}, which does not exist")

for p in problems:
    print(p, file=sys.stderr)
if problems:
    sys.exit(1)
print("folder includes: the core has no Qt, each library includes only what it may, no folders form a"
      " cycle, ARCHITECTURE.md names the core's folders")
PY
