#!/usr/bin/env python3
"""The writable-data check against a small library with known state, built as a sanitizer Debug
build and as an optimised Release build would build it.

    check_state_test.py CXX AR
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE.parent.parent / "tools" / "check_state.py"
FIXTURE = HERE / "state_fixture"

# What the fixture holds that can change: namespace-scope, function-local, thread-local, and a
# pointer to constant text that can itself be pointed elsewhere.
EXPECTED = {
    "fixture::gCounter",
    "fixture::gList",
    "fixture::tCalls",
    "fixture::(anonymous namespace)::gName",
    "fixture::Next()::calls",
}
# Allowed by the fixture's list; reported once the list no longer names it.
ALLOWED = "fixture::gSignalled"

BUILDS = {
    "debug with sanitizers": ["-O0", "-g", "-fsanitize=address,undefined"],
    "release": ["-O2", "-DNDEBUG"],
}

CXX, AR = sys.argv[1], sys.argv[2]


def build(flags, folder):
    obj = folder / "state.o"
    lib = folder / "libstate.a"
    subprocess.run([CXX, "-std=c++20", "-fPIC", *flags, "-c", str(FIXTURE / "state.cpp"), "-o",
                    str(obj)], check=True)
    subprocess.run([AR, "rcs", str(lib), str(obj)], check=True)
    return lib


def check(lib, allow):
    result = subprocess.run([sys.executable, str(CHECK), "--allow", str(allow), str(lib)],
                            capture_output=True, text=True)
    names = {line.split(" ", 2)[2] for line in result.stdout.splitlines()}
    return result.returncode, names, result.stdout + result.stderr


class CheckState(unittest.TestCase):
    def test_reports_the_state_and_passes_constants_vtables_and_the_allowed(self):
        for what, flags in BUILDS.items():
            with self.subTest(build=what), tempfile.TemporaryDirectory() as tmp:
                lib = build(flags, pathlib.Path(tmp))
                code, names, output = check(lib, FIXTURE / "allowed.txt")
                self.assertEqual(code, 1, output)
                self.assertEqual(names, EXPECTED, output)

                empty = pathlib.Path(tmp) / "none.txt"
                empty.write_text("# nothing allowed\n")
                code, names, output = check(lib, empty)
                self.assertEqual(names, EXPECTED | {ALLOWED}, output)

                # Allowed only in a named object file: in its own, it passes; named in another
                # file, it is reported as if not listed.
                cases = (("state\\.o", EXPECTED), ("other\\.o", EXPECTED | {ALLOWED}))
                for where, reported in cases:
                    placed = pathlib.Path(tmp) / "placed.txt"
                    placed.write_text(f"{ALLOWED} @ {where}\n")
                    code, names, output = check(lib, placed)
                    self.assertEqual(names, reported, f"{where}: {output}")

    def test_a_library_without_state_passes(self):
        with tempfile.TemporaryDirectory() as tmp:
            folder = pathlib.Path(tmp)
            source = folder / "pure.cpp"
            source.write_text("constexpr int kTwice = 2;\n"
                              "const char* const kName = \"pure\";\n"
                              "int Twice(int x) { return kTwice * x; }\n"
                              "const char* Name() { return kName; }\n")
            obj, lib = folder / "pure.o", folder / "libpure.a"
            subprocess.run([CXX, "-std=c++20", "-fPIC", "-O0", "-fsanitize=address,undefined",
                            "-c", str(source), "-o", str(obj)], check=True)
            subprocess.run([AR, "rcs", str(lib), str(obj)], check=True)
            code, names, output = check(lib, FIXTURE / "allowed.txt")
            self.assertEqual((code, names), (0, set()), output)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
