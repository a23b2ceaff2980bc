#!/usr/bin/env python3
"""Fails when folders include each other in a cycle.

    scripts/include_cycles.py [--include-root DIR] FOLDER...

Every folder below FOLDER is checked against its siblings: folder A depends on its sibling B
when a file anywhere below A includes a file anywhere below B. Files that sit directly in
the parent belong to neither, so a folder's own files may use its subfolders and be used by
them. A cycle among siblings is printed with one include for each of its steps, and the exit
status is 1. Includes are the quoted ones, named from DIR (default: the src/ folder above
the first FOLDER).
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(folder):
    for parent, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                yield os.path.join(parent, name)


def edges(folder, include_root):
    """(parent, from child, to child) -> one (file, included file) that makes the step."""
    found = {}
    for path in sources(folder):
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        here = os.path.relpath(path, include_root)
        for name in INCLUDE.findall(text):
            if not os.path.isfile(os.path.join(include_root, name)):
                continue
            ours, theirs = os.path.dirname(here).split("/"), os.path.dirname(name).split("/")
            common = 0
            while common < min(len(ours), len(theirs)) and ours[common] == theirs[common]:
                common += 1
            if common == len(ours) or common == len(theirs):
                continue  # one of the two sits directly in the folder they share
            parent = "/".join(ours[:common])
            step = (parent, ours[common], theirs[common])
            found.setdefault(step, (here, name))
    return found


def cycles(steps):
    """Each cycle among one parent's children, once, as a list of children."""
    graph = {}
    for parent, source, target in steps:
        graph.setdefault(parent, {}).setdefault(source, set()).add(target)
    found = []
    for parent, children in sorted(graph.items()):
        seen_sets = set()
        for start in sorted(children):
            # Shortest way back to the start, by breadth first search.
            back = {start: None}
            queue = [start]
            while queue:
                node = queue.pop(0)
                for nxt in sorted(children.get(node, ())):
                    if nxt == start:
                        path = [node]
                        while back[path[-1]] is not None:
                            path.append(back[path[-1]])
                        path.reverse()
                        key = frozenset(path)
                        if key not in seen_sets:
                            seen_sets.add(key)
                            found.append((parent, path))
                        queue = []
                        break
                    if nxt not in back:
                        back[nxt] = node
                        queue.append(nxt)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="+")
    parser.add_argument("--include-root")
    args = parser.parse_args()
    include_root = args.include_root
    if include_root is None:
        first = os.path.abspath(args.folders[0])
        while os.path.basename(first) != "src" and first != os.path.dirname(first):
            first = os.path.dirname(first)
        include_root = first
    include_root = os.path.abspath(include_root)
    steps = {}
    for folder in args.folders:
        if not os.path.isdir(folder):
            sys.exit(f"include_cycles: no folder {folder}")
        steps.update(edges(os.path.abspath(folder), include_root))
    found = cycles(steps)
    for parent, path in found:
        where = parent + "/" if parent else ""
        print(f"include cycle: {' -> '.join(where + c for c in path + [path[0]])}")
        for source, target in zip(path, path[1:] + [path[0]]):
            here, name = steps[(parent, source, target)]
            print(f"    {here} includes {name}")
    if found:
        return 1
    print(f"include_cycles: no cycle among the folders of {', '.join(args.folders)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
