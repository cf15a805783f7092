#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Layers, bottom up: base (the error type and the fatal handler), geom, model,
algo, files, app. engine/ and embroidery/ stand beside them: engine/ may use
base and geom; embroidery/ may use base;
files may use embroidery/, and only app may use engine/. Headers of src/ are
included by their layer-rooted path ("model/objects/path.h"); tests may also
include their own folder's files and tests/support/.

Inside app the modules are grouped into areas, bottom up (AREAS below):
src/app/<area>/<module>/. A file of an area includes only headers of its
own area and of the areas below it; src/app/lib (the assembled
application) stands above every area, and only src/main.cpp, src/app/lib
and the tests include it. tests/app/<area>/ follows the same rule.

Usage: check_layers.py <project root>. Prints each offending include and
exits with 1 when there is one.
"""
import os
import re
import sys

RANK = {"base": 0, "geom": 1, "model": 2, "algo": 3, "files": 4, "app": 5}
# The areas of src/app, bottom up.
AREAS = ["shell", "pickers", "designers", "document", "panel", "drawing", "windows", "generators", "assembly"]
AREA_RANK = {a: i for i, a in enumerate(AREAS)}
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


def area_of(rel):
    """The app area of a project file ("lib" for the assembled application),
    None for files outside src/app and tests/app; "?" for a file of app that
    lies in no known area."""
    parts = rel.split("/")
    if parts[0] == "src" and len(parts) == 2:
        return "lib"  # src/main.cpp
    if len(parts) < 4 or parts[1] != "app" or parts[0] not in ("src", "tests"):
        return None
    if parts[2] == "lib":
        return "lib"
    return parts[2] if parts[2] in AREA_RANK else "?"


def area_allowed(rel, area, target):
    """Whether a file of app `area` may include the app header `target`."""
    parts = target.split("/")
    if len(parts) < 3:
        return False
    if parts[1] == "lib":
        return area == "lib" or rel.startswith("tests/")
    if parts[1] not in AREA_RANK:
        return False
    return area != "?" and (area == "lib" or AREA_RANK[parts[1]] <= AREA_RANK[area])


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
                    line = text.count("\n", 0, m.start()) + 1
                    if not allowed(layer, target):
                        faults.append(f"{rel}:{line}: {layer} includes \"{target}\"")
                    elif target.startswith("app/") and (area := area_of(rel)) is not None:
                        if not area_allowed(rel, area, target):
                            faults.append(f"{rel}:{line}: app area {area} includes \"{target}\"")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) go up a layer or an area, or outside the layout")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
