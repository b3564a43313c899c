#!/usr/bin/env python3
"""Checks the #include lines of farlow/ and framework/ against their layers.

Each folder may include only itself and the folders its row names (the table
is the one in DESIGN-NOTES.md, "Farlow's layers"). Within one folder of
farlow/ no two files may include each other in a circle: a header and the
.cpp files that define its classes count as one file for this. Test and benchmark folders
are programs that put the layers together and are not checked.
Prints one FAILED line per fault, with file and line; exits 1 on a fault.
Usage: check-layers.py [TOP]
"""
import os
import re
import sys

# folder -> the folders (within farlow/ and framework/) it may include.
BASE = ["framework"]
IMAGING = ["farlow/core/imaging"]
CORE = ["farlow/core"] + IMAGING + BASE
LAYERS = {
    "framework": BASE,
    "farlow/core/imaging": IMAGING,
    "farlow/core": CORE,
    "farlow/select": ["farlow/select"] + CORE,
    "farlow/prefs": ["farlow/prefs"] + CORE,
    "farlow/camfn": ["farlow/camfn"] + CORE,
    "farlow/window": ["farlow/window", "farlow/select", "farlow/prefs", "farlow/camfn"] + CORE,
    "farlow/app": ["farlow/app", "farlow/window", "farlow/select", "farlow/prefs", "farlow/camfn"] + CORE,
}
CHECKED_ROOTS = ("farlow/", "framework/")
SKIPPED_PARTS = {"tests", "bench"}
# The framework's window and application classes know each other, as in the
# frameworks it follows; circles are checked in farlow/ only.
CIRCLE_ROOTS = ("farlow/",)


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CLASS = re.compile(r"^\s*(?:class|struct)\s+(\w+)\s*(?:final\s*)?[:{]", re.M)


def folder_of(path):
    """The layer folder of a repository path (its directory), or None."""
    folder = os.path.dirname(path)
    return folder if folder in LAYERS else None


def sources(top):
    for root in CHECKED_ROOTS:
        for directory, dirs, files in os.walk(os.path.join(top, root)):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_PARTS)
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(directory, name), top).replace(os.sep, "/")


def read_includes(top, path):
    with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            found.append((number, m.group(1)))
    return text, found


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


class Units:
    """Joins a header with the sources that define its classes."""

    def __init__(self):
        self.parent = {}

    def find(self, x):
        self.parent.setdefault(x, x)
        while self.parent[x] != x:
            self.parent[x] = self.parent[self.parent[x]]
            x = self.parent[x]
        return x

    def join(self, a, b):
        self.parent[self.find(a)] = self.find(b)


def strongly_connected(nodes, edges):
    index, low, stack, on_stack, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.add(w)
                if w == v:
                    break
            out.append(group)

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    faults = []
    files = {}
    for path in sources(top):
        if folder_of(path) is None:
            faults.append(f"FAILED: {path}: folder {os.path.dirname(path)} has no row in the layer table")
            continue
        files[path] = read_includes(top, path)

    # Up or sideways: an include of a checked folder that the row does not name.
    for path, (_, includes) in files.items():
        allowed = LAYERS[folder_of(path)]
        for number, target in includes:
            if not target.startswith(CHECKED_ROOTS):
                continue
            target_folder = os.path.dirname(target)
            if target_folder not in allowed:
                faults.append(f"FAILED: {path}:{number}: includes \"{target}\": "
                              f"{os.path.dirname(path)} may include only {', '.join(allowed)}")

    # Circles between the files of one folder.
    by_folder = {}
    for path in files:
        by_folder.setdefault(folder_of(path), []).append(path)
    for folder, paths in sorted(by_folder.items()):
        if not folder.startswith(CIRCLE_ROOTS):
            continue
        units = Units()
        headers = {stem(p): p for p in paths if p.endswith(".h")}
        classes = {}
        for name, header in headers.items():
            units.find(name)
            for cls in CLASS.findall(files[header][0]):
                classes[cls] = name
        for p in paths:
            if not p.endswith(".cpp"):
                continue
            units.find(stem(p))
            text = files[p][0]
            for cls, name in classes.items():
                if re.search(r"^[A-Za-z_][\w:<>*& \t,]*\b" + re.escape(cls) + r"::~?\w+\s*\(", text, re.M):
                    units.join(stem(p), name)
        edges, lines = {}, {}
        for p in paths:
            source = units.find(stem(p))
            for number, target in files[p][1]:
                if os.path.dirname(target) != folder or stem(target) not in headers:
                    continue
                destination = units.find(stem(target))
                if destination == source:
                    continue
                edges.setdefault(source, set()).add(destination)
                lines.setdefault((source, destination), []).append(f"{p}:{number}")
        nodes = {units.find(stem(p)) for p in paths}
        for group in strongly_connected(nodes, edges):
            if len(group) < 2:
                continue
            members = {m for m in units.parent if units.find(m) in group}
            where = [w for (a, b), ws in sorted(lines.items()) if a in group and b in group for w in ws]
            faults.append(f"FAILED: circle in {folder} between {', '.join(sorted(members))}: "
                          + "; ".join(f"{w} includes a header of the circle" for w in where))

    for fault in faults:
        print(fault)
    print(f"{len(files)} files checked against the layer table, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
