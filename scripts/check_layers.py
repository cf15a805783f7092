#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Layers, bottom up: base (the error type and the fatal handler), geom, model,
algo, files, app. engine/ and embroidery/ stand beside them: engine/ may use
base and geom; embroidery/ may use base;
files may use embroidery/, and only app may use engine/. Headers of src/ are
included by their layer-rooted path ("model/objects/path.h"); tests may also
include their own folder's files and tests/support/.

Usage: check_layers.py <project root>. Prints each offending include and
exits with 1 when there is one.
"""
import os
import re
import sys

RANK = {"base": 0, "geom": 1, "model": 2, "algo": 3, "files": 4, "app": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def allowed(layer, target):
    """Whether a file of `layer` may include the header path `target`."""
    top = target.split("/", 1)[0]
    if layer == "embroidery":
        return top in ("embroidery", "base")
    if layer == "engine":
        return top in ("engine", "base", "geom")
    if top == "engine":
        return layer == "app"
    if top == "embroidery":
        return RANK[layer] >= RANK["files"]
    if top in RANK:
        return RANK[top] <= RANK[layer]
    return False


def layer_of(rel):
    """The layer a project file belongs to, or None for files not checked."""
    parts = rel.split("/")
    if parts[0] in ("engine", "embroidery"):
        return parts[0]
    if parts[0] == "src":
        if len(parts) == 2:  # src/main.cpp
            return "app"
        return parts[1] if parts[1] in RANK else None
    if parts[0] == "tests" and len(parts) > 2:
        top = parts[1]
        return top if top in RANK or top in ("engine", "embroidery") else None
    return None


def check(root):
    faults = []
    for top in ("src", "engine", "embroidery", "tests"):
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                layer = layer_of(rel)
                if layer is None:
                    continue
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    if rel.startswith("tests/"):
                        local = os.path.join(dirpath, target)
                        if target.startswith("support/") or os.path.exists(local):
                            continue
                    if not allowed(layer, target):
                        line = text.count("\n", 0, m.start()) + 1
                        faults.append(f"{rel}:{line}: {layer} includes \"{target}\"")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) go up a layer or outside the layout")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
