#!/usr/bin/env python3
"""Checks the layer stack of a source tree (src/ by default).

Each folder is one library that may include and link only the folders its row below allows;
platform/ is a group of such folders, one per kind of thing, each with its own row.
Every `#include "..."` of every file under the tree is checked, the system headers of the
libraries that belong to some folders (SDL, GL, Assimp, fontconfig... to the platform's, SQLite's C
API to store and to the score server's scores) are checked, and so are the `qm_*` names in each
folder's target_link_libraries. Inside the tree no file may include itself back, directly or
round a circle of other files (quoted includes, resolved to the files they name).
Prints one line per fault and exits 1 when there is any.
"""
import pathlib
import re
import sys

# Folders whose subfolders are the libraries (a file directly inside one belongs to none).
GROUPS = {"platform"}

# The platform's folders, lowest first: each may use those before it that its row names.
TOOLKIT, SYSTEM, PICTURES = "platform/toolkit", "platform/system", "platform/pictures"
SCENE, RENDERER, WIDGETS = "platform/scene", "platform/renderer", "platform/widgets"

# Each folder and the folders it may use besides itself.
ALLOWED = {
    "app": {"runtime", "overlay", "display", "world", "sound", "flat", "net", "store", "rules",
            RENDERER, WIDGETS, SCENE, PICTURES, SYSTEM, TOOLKIT},
    "runtime": {"overlay", "display", "world", "sound", "store", "rules",
                RENDERER, SCENE, PICTURES, SYSTEM, TOOLKIT},
    "overlay": {"display", "world", "sound", "store", "rules", SCENE, PICTURES, SYSTEM, TOOLKIT},
    "display": {"store", "rules", RENDERER, SCENE, PICTURES, SYSTEM, TOOLKIT},
    "world": {SCENE, PICTURES, SYSTEM, TOOLKIT},
    "sound": {SYSTEM, TOOLKIT},
    "flat": {"store", "rules", WIDGETS, PICTURES, SYSTEM, TOOLKIT},
    "net": {"store", "rules", SYSTEM, TOOLKIT},
    "store": {"rules", SYSTEM, TOOLKIT},
    "rules": {SYSTEM, TOOLKIT},  # the game's rules both games share
    WIDGETS: {PICTURES, SYSTEM, TOOLKIT},  # the flat game's window and controls
    RENDERER: {SCENE, PICTURES, SYSTEM, TOOLKIT},  # OpenGL, and the 3D game's window
    SCENE: {PICTURES, SYSTEM, TOOLKIT},  # the retained-mode scene graph, no GL
    PICTURES: {SYSTEM, TOOLKIT},  # pictures in memory, bitmaps, fonts
    SYSTEM: {TOOLKIT},  # the operating system's services
    TOOLKIT: set(),  # the old toolkit's runtime: errors, number and text functions
    "scores": {"rules"},  # the score server: a program of its own, sharing only the rules
}

# Libraries whose headers belong to some folders: nobody else touches them.
OWNED_HEADERS = [
    (re.compile(r"^(SDL|SDL2/)"), (SYSTEM, PICTURES, RENDERER, WIDGETS)),
    (re.compile(r"^(epoxy/|GL/)"), RENDERER),
    (re.compile(r"^glm/"), (SCENE, RENDERER)),
    (re.compile(r"^assimp/"), SCENE),
    (re.compile(r"^(fontconfig/|gdk-pixbuf)"), PICTURES),
    (re.compile(r"^(sdbus-c\+\+/|X11/|xcb/|ini\.h$)"), SYSTEM),
    (re.compile(r"^sqlite3\.h$"), ("store", "scores")),
    (re.compile(r"^(boost/|pqxx/|brotli/)"), "scores"),
]


def library(folder):
    """The folder's library: qm_ and its last name (qm_store, qm_system)."""
    return "qm_" + folder.rsplit("/", 1)[-1]


LIBRARIES = {library(folder): folder for folder in ALLOWED}

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".in"}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
LINKS = re.compile(r"target_link_libraries\s*\(\s*(qm_\w+)([^)]*)\)", re.S)


def uses(folder):
    return ", ".join(sorted(ALLOWED[folder])) or "nothing"


def folder_of(name):
    """The row an include "<folder>/..." names (the longest that is one), or None."""
    parts = name.split("/")
    for count in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:count])
        if folder in ALLOWED:
            return folder
    return None


def check_file(root, path, folder, faults, includes):
    rel = path.relative_to(root.parent)
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        quoted = QUOTED.match(line)
        if quoted:
            name = quoted.group(1)
            used = folder_of(name)
            if used is not None:
                if used != folder and used not in ALLOWED[folder]:
                    faults.append(f'{rel}:{number}: {folder} may not include "{name}" '
                                  f"({folder} may use {uses(folder)})")
                if (root / name).is_file():
                    includes.add(unit((root / name)))
            elif (path.parent / name).is_file():
                includes.add(unit(path.parent / name))
            else:
                faults.append(f'{rel}:{number}: "{name}" is not a file of this folder nor '
                              f"<folder>/... of the stack")
            continue
        angled = ANGLED.match(line)
        if angled:
            name = angled.group(1)
            for pattern, owner in OWNED_HEADERS:
                owners = (owner,) if isinstance(owner, str) else owner
                if pattern.search(name) and folder not in owners:
                    faults.append(f"{rel}:{number}: <{name}> belongs to {', '.join(owners)}; "
                                  f"{folder} reaches it only through "
                                  f"{owners[0] if len(owners) == 1 else 'them'}")


def check_links(root, folder, faults):
    lists = root / folder / "CMakeLists.txt"
    if not lists.is_file():
        return
    rel = lists.relative_to(root.parent)
    text = lists.read_text(encoding="utf-8")
    for match in LINKS.finditer(text):
        target = match.group(1)
        if target != library(folder):
            continue  # executables and helpers of the folder (the program, qm_makedb)
        for name in re.findall(r"\bqm_\w+", match.group(2)):
            used = LIBRARIES.get(name)
            if used != folder and used not in ALLOWED[folder]:
                faults.append(f"{rel}: {target} may not link {name} "
                              f"({folder} may use {uses(folder)})")


def unit(path):
    """A header and its source file are one unit of the include graph: world/gMap.h and
    world/gMap.cpp are world/gMap."""
    return path.resolve().with_suffix("")


def circles(graph):
    """The strongly connected parts of `graph` (unit -> units it includes) of more than one unit.
    Tarjan's algorithm, without recursion."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in graph:
                    continue
                if nxt not in index:
                    index[nxt] = low[nxt] = len(index)
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(graph[nxt]))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


def shortest_circle(graph, start, part):
    """The shortest way from `start` through `part` back to `start`."""
    members = set(part)
    previous = {}
    queue = [start]
    for node in queue:
        for nxt in sorted(graph[node]):
            if nxt == start:
                way = [node]
                while way[-1] != start:
                    way.append(previous[way[-1]])
                return way[::-1] + [start]
            if nxt in members and nxt not in previous:
                previous[nxt] = node
                queue.append(nxt)
    return [start]


def check_circles(root, graph, faults):
    name = lambda path: path.relative_to(root).as_posix()
    for part in circles(graph):
        start = part[0]
        way = shortest_circle(graph, start, part)
        line = (f"{start.relative_to(root.parent)}: includes itself back: "
                + " -> ".join(name(p) for p in way))
        others = [name(p) for p in part if p not in way]
        if others:
            line += f" (and in the same circle: {', '.join(others)})"
        faults.append(line)


def check_tree(root):
    faults = []
    graph = {}
    folders = []
    for entry in sorted(root.iterdir()):
        if not entry.is_dir():
            continue
        if entry.name in GROUPS:
            for path in sorted(entry.iterdir()):
                if path.is_dir():
                    folders.append(path)
                elif path.suffix in SOURCE_SUFFIXES:
                    faults.append(f"{path.relative_to(root.parent)}: a file outside the "
                                  f"folders of {entry.name}/")
        else:
            folders.append(entry)
    for entry in folders:
        folder = entry.relative_to(root).as_posix()
        if folder not in ALLOWED:
            faults.append(f"{entry.relative_to(root.parent)}: a folder with no row in the stack")
            continue
        for path in sorted(entry.rglob("*")):
            if path.is_file() and path.suffix in SOURCE_SUFFIXES:
                includes = graph.setdefault(unit(path), set())
                check_file(root, path, folder, faults, includes)
        check_links(root, folder, faults)
    for node, includes in graph.items():
        includes.discard(node)  # a source file includes its own header
    check_circles(root, graph, faults)
    return faults


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    root = root.resolve()
    if not root.is_dir():
        print(f"{root}: not a folder", file=sys.stderr)
        return 2
    faults = check_tree(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s), link(s) or include circle(s) break the layer stack",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
