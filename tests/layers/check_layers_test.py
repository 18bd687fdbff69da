#!/usr/bin/env python3
"""The layer check against a small tree that breaks the stack in known places."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE.parent.parent / "tools" / "check_layers.py"
BAD_TREE = HERE / "bad_tree"

# Every fault of the bad tree, as the start of its line: the file (and line) and what it names.
EXPECTED = [
    ('bad_tree/display/Host.cpp:4:', 'display may not include "overlay/gHud.h"'),
    ("bad_tree/extra:", "a folder with no row in the stack"),
    ('bad_tree/flat/Flat.cpp:3:', 'flat may not include "net/modInternet.h"'),
    ('bad_tree/overlay/Menu.cpp:6:', 'overlay may not include "runtime/gControls.h"'),
    ("bad_tree/platform/Stray.h:", "a file outside the folders of platform/"),
    ("bad_tree/platform/scene/CMakeLists.txt:", "qm_scene may not link qm_renderer"),
    ("bad_tree/platform/scene/Frame.h:4:", "<epoxy/gl.h> belongs to platform/renderer"),
    ("bad_tree/platform/system/Low.cpp:3:", "<assimp/scene.h> belongs to platform/scene"),
    ('bad_tree/platform/system/Low.cpp:4:', 'platform/system may not include "store/Variant.h"'),
    ("bad_tree/runtime/Loop.cpp:4:", "<sqlite3.h> belongs to store"),
    ('bad_tree/sound/Missing.cpp:2:', '"NoSuchFile.h" is not a file of this folder'),
    ('bad_tree/store/Store.h:4:', 'store may not include "display/DisplayObjects.h"'),
    ('bad_tree/world/CMakeLists.txt:', "qm_world may not link qm_store"),
    ('bad_tree/world/Reaches.cpp:4:', 'world may not include "runtime/Session.h"'),
    ("bad_tree/world/Reaches.cpp:5:", "<SDL.h> belongs to platform/system"),
    # Include circles, each once, from its first file: two files including each other (a header
    # and its source file count as one), and three in a ring, one by a name beside the file.
    ("bad_tree/platform/system/Box:",
     "includes itself back: platform/system/Box -> platform/system/Pump -> platform/system/Box"),
    ("bad_tree/world/Ring1:",
     "includes itself back: world/Ring1 -> world/Ring2 -> world/Ring3 -> world/Ring1"),
]


def run(tree):
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_every_fault_of_the_bad_tree_and_nothing_else(self):
        result = run(BAD_TREE)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        for where, what in EXPECTED:
            with self.subTest(where=where):
                found = [l for l in lines if l.startswith(where) and what in l]
                self.assertEqual(len(found), 1, f"{where} {what} not reported once in:\n"
                                 + result.stdout)
        # The allowed includes of the same files (own folder, the rows' folders, a header beside
        # the file, SQLite in store, SDL in the platform's system, glm in its scene) and the
        # includes that make no circle (Ring3 also includes Reaches.h) are not faults.
        self.assertEqual(len(lines), len(EXPECTED), result.stdout)

    def test_a_tree_without_faults_passes(self):
        # The bad tree's runtime and world under a root of their own fail; with their bad lines
        # and the one include that closes a circle taken out, the same files pass.
        with tempfile.TemporaryDirectory() as tmp:
            root = pathlib.Path(tmp) / "src"
            shutil.copytree(BAD_TREE / "runtime", root / "runtime")
            shutil.copytree(BAD_TREE / "world", root / "world")
            self.assertEqual(run(root).returncode, 1)
            loop = root / "runtime" / "Loop.cpp"
            loop.write_text(loop.read_text().replace("#include <sqlite3.h>\n", ""))
            reaches = root / "world" / "Reaches.cpp"
            reaches.write_text(reaches.read_text().replace('#include "runtime/Session.h"\n', "")
                               .replace("#include <SDL.h>\n", ""))
            lists = root / "world" / "CMakeLists.txt"
            lists.write_text(lists.read_text().replace(" qm_store", ""))
            # Still one fault: the ring. Opened at its last link, it is a chain and passes.
            result = run(root)
            self.assertEqual(result.stdout.splitlines(), [
                "src/world/Ring1: includes itself back: world/Ring1 -> world/Ring2 -> world/Ring3"
                " -> world/Ring1"])
            ring = root / "world" / "Ring3.h"
            ring.write_text(ring.read_text().replace('#include "world/Ring1.h"\n', ""))
            result = run(root)
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
