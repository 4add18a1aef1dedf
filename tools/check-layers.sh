#!/usr/bin/env bash
# Lists which folder of kestrow/ includes which (with the number of includes) and fails when two
# or more folders include each other, directly or round a circle: a folder is a layer, and a layer
# includes only the layers below it. Usage: tools/check-layers.sh [--graph]
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - "${1:-}" <<'PY'
import os, re, sys
root = "kestrow"
folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
edges = {}
include = re.compile(r'^\s*#\s*include\s+"([a-z]+)/')
for folder in folders:
    for dirpath, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = include.match(line)
                    if m and m.group(1) in folders and m.group(1) != folder:
                        edges.setdefault(folder, {}).setdefault(m.group(1), 0)
                        edges[folder][m.group(1)] += 1
if sys.argv[1] == "--graph":
    for a in sorted(edges):
        for b, n in sorted(edges[a].items()):
            print(f"{a} -> {b} ({n})")
# Strongly connected components (Tarjan): each with more than one folder is a circle.
index, low, stack, on, circles, counter = {}, {}, [], set(), [], [0]
def visit(v):
    index[v] = low[v] = counter[0]; counter[0] += 1
    stack.append(v); on.add(v)
    for w in edges.get(v, {}):
        if w not in index:
            visit(w); low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        group = []
        while True:
            w = stack.pop(); on.discard(w); group.append(w)
            if w == v:
                break
        if len(group) > 1:
            circles.append(sorted(group))
for v in folders:
    if v not in index:
        visit(v)
if circles:
    for group in circles:
        pairs = [f"{a}->{b} ({edges[a][b]})" for a in group for b in group if b in edges.get(a, {})]
        print("check-layers: these folders include each other: " + ", ".join(group))
        print("  " + "; ".join(pairs))
    sys.exit(1)
print(f"check-layers: {len(folders)} folders, no circle")
PY
