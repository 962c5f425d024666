#!/usr/bin/env python3
"""check_layering.py [--graph] [ROOT]: fails on an #include that goes against the layering.

Every folder below is one layer (a library, or a few that share the folder); the code in a layer
includes its own headers and those of the layers listed for it, and nothing else of the
repository. A header can be a layer of its own inside its folder's (a header-only target, such as
the resource ids): every layer that may include the folder may include it, and a layer that lists
it may include that header alone. An include names a header as "folder/file.h" (through that layer's include root) or
relative to the including file, as the compiler looks for it; a name that is neither (a header
made in the build tree) is not judged. tests/ and bench/ are not checked. ROOT is the repository
(by default the one holding this script). --graph prints the allowed graph as
docs/ARCHITECTURE.md shows it and checks nothing.
"""

import pathlib
import posixpath
import re
import sys

# The allowed graph, innermost first: each layer and the layers it may include.
LAYERS = {
    "common": [],
    "common/python": ["common"],
    "frame": ["common"],
    "resources/resource_ids.h": [],
    "resources": ["resources/resource_ids.h", "common"],
    "driver/client": ["common"],
    "driver/daemon": ["driver/client", "frame", "common"],
    "driver/view": ["driver/client", "frame", "common"],
    "zorvik/pipeline": ["driver/client", "frame", "resources/resource_ids.h", "common"],
    "zorvik/engine": ["zorvik/pipeline", "frame", "common"],
    "zorvik/media": ["resources", "common"],
    "zorvik/flash": ["zorvik/engine", "zorvik/pipeline", "frame", "resources", "common"],
    "zorvik/script": ["zorvik/engine", "zorvik/media", "zorvik/pipeline", "frame", "resources",
                      "common/python", "common"],
    "zorvik/ui": ["zorvik/script", "zorvik/flash", "zorvik/engine", "zorvik/media",
                  "zorvik/pipeline", "frame", "resources", "common/python", "common"],
    "zorvik": ["zorvik/ui", "zorvik/script", "zorvik/flash", "zorvik/engine", "zorvik/media",
               "zorvik/pipeline", "frame", "resources", "common/python", "common"],
    "installer/pack_python": ["common/python", "common"],
    "installer": ["installer/pack_python", "zorvik/flash", "resources", "common/python", "common"],
    "packer": ["installer/pack_python", "resources", "common/python", "common"],
    "tools": ["zorvik/script", "zorvik/flash", "zorvik/engine", "zorvik/pipeline", "frame",
              "common/python", "common"],
}
# Folders that are not layers but whose headers nobody else includes either.
UNLAYERED = ["tests", "bench"]

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Build trees, and the tests' own fixture trees, are not the code being checked.
SKIPPED_FOLDERS = {"tests", "bench", ".git"}


def layer_of(path):
    """The layer a repository path (a/b/c.h) belongs to: the longest matching folder, or None."""
    best = None
    for layer in list(LAYERS) + UNLAYERED:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def included_path(root, including, name):
    """The repository path an include names: beside the including file if there is such a file
    (as the compiler looks first), else the name itself."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(including), name))
    if not beside.startswith("../") and (root / beside).is_file():
        return beside
    return posixpath.normpath(name)


def with_header_layers(layers):
    """The layers, and every header layer inside one of their folders."""
    headers = {layer for layer in LAYERS if pathlib.PurePosixPath(layer).suffix in SOURCE_SUFFIXES}
    return layers | {header for header in headers
                     if any(header.startswith(layer + "/") for layer in layers)}


def print_graph():
    for layer, allowed in LAYERS.items():
        print(f"{layer} -> {', '.join(allowed) if allowed else '(nothing)'}")


def source_files(root):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        top = relative.parts[0]
        if top in SKIPPED_FOLDERS or top.startswith("build") or top == "out":
            continue
        if path.suffix in SOURCE_SUFFIXES and path.is_file() and not path.is_symlink():
            yield relative


def check(root):
    faults = []
    for relative in source_files(root):
        own = layer_of(relative.as_posix())
        if own not in LAYERS:
            continue
        allowed = with_header_layers({own, *LAYERS[own]})
        text = (root / relative).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            target_layer = layer_of(included_path(root, relative.as_posix(), target))
            if target_layer is not None and target_layer not in allowed:
                faults.append(f"{relative}:{number}: {own} may not include {target_layer} "
                              f"(\"{target}\")")
    return faults


def main(argv):
    args = argv[1:]
    if args[:1] == ["--graph"]:
        print_graph()
        return 0
    root = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_layering: {len(faults)} include(s) against the layering; the allowed graph "
              "is in scripts/check_layering.py and docs/ARCHITECTURE.md", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
