#!/usr/bin/env python3
"""Prints the include graph between the folders of src/ and fails on an edge against the layer order.

The order is the ```layers block of ARCHITECTURE.md: one layer a line, the highest first. A folder may
include folders of lower lines only; folders on one line are siblings and include neither each other
nor anything above. A folder under src/ that the block does not name fails too, so a new folder
takes its place in the order before it lands. Since every edge must point down a strict order, the
graph has no cycle whenever this check passes.

    tools/check-layers.py          the graph and the verdict; exit 1 on any edge against the order
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_layers():
    text = (ROOT / "ARCHITECTURE.md").read_text(encoding="utf-8")
    block = re.search(r"^```layers\n(.*?)^```", text, re.MULTILINE | re.DOTALL)
    if block is None:
        sys.exit("check-layers: ARCHITECTURE.md has no ```layers block")
    rank = {}
    lines = [line.split("#", 1)[0].split() for line in block.group(1).splitlines()]
    lines = [names for names in lines if names]
    for height, names in enumerate(reversed(lines)):
        for name in names:
            if name in rank:
                sys.exit(f"check-layers: {name} stands twice in the layers block")
            rank[name] = height
    return rank


def folder_of(relative):
    """The folder a path below src/ belongs to: platform/<service>, or the subsystem."""
    parts = pathlib.PurePosixPath(relative).parts
    if len(parts) < 2:
        return None
    return "/".join(parts[:2]) if parts[0] == "platform" else parts[0]


def main():
    rank = read_layers()
    edges = {}
    folders = set()
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
            continue
        source = folder_of(path.relative_to(SRC).as_posix())
        if source is None:
            continue
        folders.add(source)
        for target_path in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if not (SRC / target_path).is_file():
                continue  # the public plug-in contract under include/, or a file of the same folder
            target = folder_of(target_path)
            if target is not None and target != source:
                edges.setdefault((source, target), []).append(path.relative_to(ROOT).as_posix())

    faults = [f"{name}: not in the layers block of ARCHITECTURE.md" for name in sorted(folders - rank.keys())]
    for (source, target), files in sorted(edges.items()):
        ok = source in rank and target in rank and rank[target] < rank[source]
        print(f"{source} -> {target} ({len(files)})")
        if not ok and source in rank and target in rank:
            faults.append(f"{source} -> {target} goes against the order, from {', '.join(sorted(set(files)))}")
    if faults:
        print("\n".join(["", "check-layers: failed"] + faults), file=sys.stderr)
        return 1
    print(f"check-layers: {len(folders)} folders, {len(edges)} edges, every edge points down the order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
