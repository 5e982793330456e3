#!/usr/bin/env python3
"""The engine's include circle: the largest strongly connected component of
the include graph of the base and the engine's folders.

    tools/includecircle.py [FOLDER...]      (default: base core target proginfo)

Every `#include "path"` of a header or source under the folders is an arrow
from its unit to the unit of the file it names (a path from the repository's
root, else beside the includer); a unit is a header and its source of the
same name, the one thing its source defines and its header declares. The
circle is the largest set of units each of which reaches every other by such
arrows: a unit in it cannot be built, read or tested without all the others.

Printed: the units and files in the circle by folder, the arrows between its
units, the arrows from one folder to another inside it, and the arrows back
up: of each two folders that include each other inside the circle, the
arrows of the fewer way (each such pair keeps the two folders in one
circle). A unit of the base is in no circle: the library-graph check
(tools/librarygraph.sh) fails when the base includes a folder above it.

Exit status 0; it measures, it does not judge.
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def unit_of(path):
    return os.path.splitext(path)[0]


def largest_circle(nodes, arrows):
    """The largest strongly connected component (Tarjan's algorithm, without
    recursion)."""
    index, low, on, stack, comps, counter = {}, {}, set(), [], [], [0]
    for start in nodes:
        if start in index:
            continue
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        work = [(start, iter(sorted(arrows[start])))]
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(arrows[w]))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                comps.append(sorted(comp))
    return max(comps, key=len) if comps else []


def main(folders):
    files = []
    for folder in folders:
        d = os.path.join(ROOT, folder)
        if os.path.isdir(d):
            files += [f"{folder}/{n}" for n in sorted(os.listdir(d)) if n.endswith(('.h', '.cpp'))]
    known = set(files)
    arrows = collections.defaultdict(set)
    for f in files:
        with open(os.path.join(ROOT, f), encoding='utf-8', errors='replace') as fh:
            text = fh.read()
        for inc in INCLUDE.findall(text):
            target = inc if inc in known else os.path.join(os.path.dirname(f), inc)
            if target in known and unit_of(target) != unit_of(f):
                arrows[unit_of(f)].add(unit_of(target))
    units = sorted({unit_of(f) for f in files})
    circle = largest_circle(units, arrows)
    inside = set(circle)
    folder_of = lambda u: u.split('/')[0]
    pairs = collections.Counter()
    for u in circle:
        for w in arrows[u]:
            if w in inside:
                pairs[(folder_of(u), folder_of(w))] += 1
    files_in = [f for f in files if unit_of(f) in inside]
    back = sum(min(pairs[(a, b)], pairs[(b, a)]) for (a, b) in pairs if a < b)
    by_folder = ', '.join(
        f"{f} {sum(1 for u in circle if folder_of(u) == f)} units / {sum(1 for x in files_in if folder_of(x) == f)} files"
        for f in folders if any(folder_of(u) == f for u in circle))
    print(f"includecircle: {len(units)} units ({len(files)} files) in {' '.join(folders)}")
    print(f"includecircle: the circle holds {len(circle)} units, {len(files_in)} files ({by_folder})")
    print(f"includecircle: {sum(pairs.values())} arrows between its units, {back} of them back up")
    for (a, b), n in sorted(pairs.items()):
        if a != b:
            print(f"  {a} -> {b}: {n}")
    outside = [u for u in units if u not in inside]
    print(f"includecircle: outside it: {' '.join(outside)}")
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:] or ['base', 'core', 'target', 'proginfo']))
