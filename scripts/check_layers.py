#!/usr/bin/env python3
"""Checks that every source folder includes only the folders below it.

The layers form one order (LAYERS, lowest first): a folder may include its
own headers and those of the folders before it, never of a folder after it.
A folder belongs to the longest entry of LAYERS that is a prefix of its path
(drawings/mkmebstamp is drawings). The hosts (HOSTS) include anything; tests,
benchmarks and fuzz targets (EXEMPT) too. A source folder that is in no
entry fails the check as well, so that a new library is placed explicitly.

Usage: check_layers.py [repository root]   (exit 1 with the list of faults)
"""
import os
import re
import sys

# The library order of the tree, lowest first. The model layers come before
# the UI layers where one uses the other: core/ui (the dialogs) sits below
# the 3D windows; the drafting editor above the editing framework, its
# annotation and geometry commands above it, each with its window folder;
# the model tools between the drawing generator and its settings windows
# (which take the tools' estimate data).
LAYERS = [
    "platform",
    "core",
    "geometry",
    "draft2d/model",
    "draft2d/legacy",
    "kernel3d",
    "furniture",
    "doors",
    "core/ui",
    "render",
    "editing",
    "render/window",
    "draft2d/editor",
    "draft2d/annotation",
    "draft2d/annotation/ui",
    "draft2d/commands",
    "draft2d/ui",
    "draft2d/commands/ui",
    "drawings",
    "tools",
    "drawings/ui",
]
# Programs that put the layers together.
HOSTS = ["app", "draft2d/host"]
EXEMPT = ["tests", "bench", "fuzz", "scripts", "build", "cmake", "docs", "locale"]

SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def layer_of(folder):
    """The LAYERS entry a folder belongs to (None: none)."""
    best = None
    for entry in LAYERS:
        if under(folder, entry) and (best is None or len(entry) > len(best)):
            best = entry
    return best


def main(root):
    rank = {entry: i for i, entry in enumerate(LAYERS)}
    faults = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        if rel == ".":
            continue
        if any(under(rel, e) for e in EXEMPT) or any(under(rel, h) for h in HOSTS):
            dirnames[:] = []
            continue
        sources = sorted(f for f in filenames if f.endswith(SOURCE_EXT))
        if not sources:
            continue
        own = layer_of(rel)
        if own is None:
            faults.append(f"{rel}: a source folder missing from the layer table")
            continue
        for name in sources:
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                for lineno, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = os.path.dirname(m.group(1))
                    # Headers beside the file and third-party paths are no layer.
                    if not target or not os.path.isdir(os.path.join(root, target)):
                        continue
                    other = layer_of(target)
                    if other is None:
                        if any(under(target, h) for h in HOSTS):
                            faults.append(f"{rel}/{name}:{lineno}: includes the host {m.group(1)}")
                        continue
                    if rank[other] > rank[own]:
                        faults.append(f"{rel}/{name}:{lineno}: {own} includes {m.group(1)} of the layer above ({other})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
