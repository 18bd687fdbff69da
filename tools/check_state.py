#!/usr/bin/env python3
"""Lists the writable data of static libraries and fails on anything not allowed.

State lives in objects with an owner and a lifetime, never in a namespace: every variable that
the linker places in a writable section (.data, .bss, their thread-local forms, common symbols)
is a namespace-scope or function-local static that can change. Read-only data (.rodata,
.data.rel.ro with the vtables and type information) is not looked at, nor are the symbols the
compiler and the sanitizers make for themselves.

    check_state.py --allow ALLOWLIST LIBRARY...

ALLOWLIST holds one regular expression a line, matched against the whole demangled name, and
optionally " @ " and a second one, matched against the name of the object file (the archive
member) that must hold the variable; text after '#' is a comment. Prints one line per variable
that no line allows and exits 1 when there is any.
"""
import argparse
import re
import subprocess
import sys

# objdump -t: value, seven flag columns, section, size, name.
SYMBOL = re.compile(r"^[0-9a-f]+ (.{7}) (\S+)\s+[0-9a-f]+\s+(.+)$")
MEMBER = re.compile(r"^(\S+):\s+file format")
WRITABLE = re.compile(r"^\.(data|bss|tdata|tbss)(\.|$)")
TLS = re.compile(r"^\.(tdata|tbss)(\.|$)")
READ_ONLY = re.compile(r"^\.data\.rel\.ro(\.|$)")

# Symbols of the compiler, the C++ runtime and the sanitizers, not variables of the program:
# local labels, exception personality references, guard variables (their variable is listed
# itself), vtables and type information, <iostream>'s initialiser, instrumentation.
INTERNAL = re.compile(
    r"^(\.L|L_|DW\.ref\.|_ZGV|_ZTV|_ZTI|_ZTS|_ZStL8__ioinit|__asan|___asan|__odr_asan|__ubsan"
    r"|__sancov|__gcov|__llvm|__profc|__profd|__unnamed_)")


def writable_symbols(library):
    """(object file, section, mangled name) of every writable data symbol of `library`."""
    out = subprocess.run(["objdump", "-t", library], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"{library}: objdump failed: {out.stderr.strip()}")
    member = library
    for line in out.stdout.splitlines():
        m = MEMBER.match(line)
        if m:
            member = m.group(1)
            continue
        m = SYMBOL.match(line)
        if not m:
            continue
        flags, section, name = m.groups()
        name = re.sub(r"^\.(hidden|protected|internal) ", "", name)
        if any(kind in flags for kind in "dfF"):
            continue  # sections, files, functions
        if "O" not in flags and section != "*COM*" and not TLS.match(section):
            continue  # thread-local variables carry no object flag
        if section != "*COM*" and (not WRITABLE.match(section) or READ_ONLY.match(section)):
            continue
        if INTERNAL.match(name):
            continue
        yield member, section, name


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True,
                         text=True, check=True)
    return out.stdout.splitlines()


def read_allow_list(path):
    """(name pattern, object file pattern or None) of each line."""
    patterns = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            text = line.split("#", 1)[0].strip()
            if text:
                name, _, member = text.partition(" @ ")
                patterns.append((re.compile(name.strip()),
                                 re.compile(member.strip()) if member else None))
    return patterns


def is_allowed(allowed, member, readable):
    return any(name.fullmatch(readable) and (where is None or where.fullmatch(member))
               for name, where in allowed)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--allow", required=True, help="file of allowed names (regular expressions)")
    parser.add_argument("libraries", nargs="+")
    args = parser.parse_args()
    allowed = read_allow_list(args.allow)

    found = []
    for library in args.libraries:
        found.extend((library, *symbol) for symbol in writable_symbols(library))
    names = demangle([name for *_, name in found])
    faults = sorted({
        f"{library}({member}): {section} {readable}"
        for (library, member, section, _), readable in zip(found, names)
        if not is_allowed(allowed, member, readable)
    })
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} writable variable(s) outside the owned objects; move each into the "
              "object that owns its lifetime (or, when a signal handler or a C callback without "
              "context must reach it, list it in the allow-list with the reason)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
