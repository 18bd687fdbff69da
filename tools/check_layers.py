#!/usr/bin/env python3
"""Checks the layer stack of a source tree (src/ by default).

Each folder is one library that may include and link only the folders its row below allows.
Every `#include "..."` of every file under the tree is checked, the system headers of the
libraries that belong to one folder (SDL, GL, Assimp, fontconfig... to platform, SQLite's C API
to store and to the score server's scores) are checked, and so are the `qm_*` names in each folder's target_link_libraries.
Prints one line per fault and exits 1 when there is any.
"""
import pathlib
import re
import sys

# Each folder and the folders it may use besides itself.
ALLOWED = {
    "app": {"runtime", "overlay", "display", "world", "sound", "flat", "net", "store", "platform"},
    "runtime": {"overlay", "display", "world", "sound", "store", "platform"},
    "overlay": {"display", "world", "sound", "store", "platform"},
    "display": {"store", "platform"},
    "world": {"platform"},
    "sound": {"platform"},
    "flat": {"store", "platform"},
    "net": {"store", "platform"},
    "store": {"platform"},
    "platform": set(),
    "scores": set(),  # the score server: a program of its own, sharing nothing with the game
}

# Libraries whose headers belong to one folder: nobody else touches them.
OWNED_HEADERS = [
    (re.compile(r"^(SDL|SDL2/|epoxy/|GL/|assimp/|fontconfig/|glm/|gdk-pixbuf|sdbus-c\+\+/|X11/)"),
     "platform"),
    (re.compile(r"^ini\.h$"), "platform"),
    (re.compile(r"^sqlite3\.h$"), ("store", "scores")),
    (re.compile(r"^(httplib\.h$|pqxx/)"), "scores"),
]

# Library names that are older names of a folder's library.
ALIASES = {"qm_rm": "platform", "qm_render": "platform"}

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc", ".in"}
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
LINKS = re.compile(r"target_link_libraries\s*\(\s*(qm_\w+)([^)]*)\)", re.S)


def uses(folder):
    return ", ".join(sorted(ALLOWED[folder])) or "nothing"


def check_file(root, path, folder, faults):
    rel = path.relative_to(root.parent)
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        quoted = QUOTED.match(line)
        if quoted:
            name = quoted.group(1)
            first = name.split("/", 1)[0]
            if "/" in name and first in ALLOWED:
                if first != folder and first not in ALLOWED[folder]:
                    faults.append(f'{rel}:{number}: {folder} may not include "{name}" '
                                  f"({folder} may use {uses(folder)})")
            elif not (path.parent / name).is_file():
                faults.append(f'{rel}:{number}: "{name}" is not a file of this folder nor '
                              f"<folder>/... of the stack")
            continue
        angled = ANGLED.match(line)
        if angled:
            name = angled.group(1)
            for pattern, owner in OWNED_HEADERS:
                owners = (owner,) if isinstance(owner, str) else owner
                if pattern.search(name) and folder not in owners:
                    faults.append(f"{rel}:{number}: <{name}> belongs to {' and '.join(owners)}; "
                                  f"{folder} reaches it only through {' or '.join(owners)}")


def check_links(root, folder, faults):
    lists = root / folder / "CMakeLists.txt"
    if not lists.is_file():
        return
    rel = lists.relative_to(root.parent)
    text = lists.read_text(encoding="utf-8")
    for match in LINKS.finditer(text):
        target = match.group(1)
        if target != "qm_" + folder:
            continue  # executables and helpers of the folder (the program, qm_makedb)
        for name in re.findall(r"\bqm_\w+", match.group(2)):
            used = ALIASES.get(name, name[len("qm_"):])
            if used != folder and used not in ALLOWED[folder]:
                faults.append(f"{rel}: {target} may not link {name} "
                              f"({folder} may use {uses(folder)})")


def check_tree(root):
    faults = []
    for entry in sorted(root.iterdir()):
        if not entry.is_dir():
            continue
        folder = entry.name
        if folder not in ALLOWED:
            faults.append(f"{entry.relative_to(root.parent)}: a folder with no row in the stack")
            continue
        for path in sorted(entry.rglob("*")):
            if path.is_file() and path.suffix in SOURCE_SUFFIXES:
                check_file(root, path, folder, faults)
        check_links(root, folder, faults)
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
        print(f"{len(faults)} include(s) or link(s) break the layer stack", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
