#!/usr/bin/env python3
"""Checks that a package declares what its program opens at run time.

  package_needs.py DEB TRACE...

Each TRACE is the output of `strace -f -z -e trace=open,openat` of the installed program. Every
file it opened that belongs to an installed Debian package must belong to a package the .deb's
Depends or Recommends bring in, directly or through their own dependencies (as this machine has
them installed), or to a package every Debian system has (essential or of required priority).
Prints each file that does not, with its package, and exits 1 if there is one. Not looked at:
folders (fontconfig looks into every font folder), files no package owns (caches, the user's own,
the unpacked package's), and what libraries take where the system has it and do without
otherwise: the name service modules the system's nsswitch.conf names, the cursor themes.
"""
import os
import re
import subprocess
import sys

OPENED = re.compile(r'\bopen(?:at)?\((?:[A-Z_]+, )?"([^"]+)"')
WHERE_PRESENT = re.compile(r"/libnss_[^/]*$|^/usr/share/icons/")


def names(field):
    """Package names of a dependency field, every alternative of each entry."""
    out = []
    for entry in field.split(","):
        for alt in entry.split("|"):
            name = alt.strip().split(" ")[0].split(":")[0]
            if name:
                out.append(name)
    return out


def installed():
    """Each installed package's dependencies, who provides each virtual name, and the packages
    every Debian system has."""
    text = subprocess.run(
        ["dpkg-query", "-W", "-f",
         "${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n"],
        capture_output=True, text=True, check=True).stdout
    deps, providers, everywhere = {}, {}, []
    for line in text.splitlines():
        status, essential, priority, package, provides, depends = line.split("\t")
        if not status.startswith("ii"):
            continue
        deps[package] = names(depends)
        if essential == "yes" or priority == "required":
            everywhere.append(package)
        for virtual in names(provides):
            providers.setdefault(virtual, []).append(package)
    return deps, providers, everywhere


def closure(roots, deps, providers):
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for package in [name] + providers.get(name, []):
            if package in deps and package not in seen:
                seen.add(package)
                todo.extend(deps[package])
    return seen


def owners(paths):
    """The package owning each path, trying the forms dpkg may know it by (merged /usr, links)."""
    forms = {}
    for path in paths:
        real = os.path.realpath(path)
        for p in {path, real}:
            forms.setdefault(p, set()).add(path)
            if p.startswith("/usr/") and p.split("/")[2] in ("lib", "lib64", "bin", "sbin"):
                forms.setdefault(p[4:], set()).add(path)
    text = subprocess.run(["dpkg-query", "-S", *sorted(forms)], capture_output=True, text=True).stdout
    found = {}
    for line in text.splitlines():
        if line.startswith("diversion ") or ": " not in line:
            continue
        packages, path = line.split(": ", 1)
        for original in forms.get(path, ()):
            found.setdefault(original, set()).update(p.strip().split(":")[0] for p in packages.split(","))
    return found


def main():
    deb, traces = sys.argv[1], sys.argv[2:]
    fields = {}
    for field in ("Depends", "Recommends"):
        fields[field] = subprocess.run(["dpkg-deb", "-f", deb, field], capture_output=True, text=True,
                                       check=True).stdout.strip()
    paths = set()
    for trace in traces:
        with open(trace, errors="replace") as f:
            for line in f:
                m = OPENED.search(line)
                path = m.group(1) if m else ""
                if path.startswith("/") and not path.startswith(("/proc/", "/sys/", "/dev/")) and \
                        not WHERE_PRESENT.search(path) and os.path.isfile(path):
                    paths.add(path)
    if not paths:
        sys.exit("no opened files in the traces")
    deps, providers, everywhere = installed()
    declared = closure(names(fields["Depends"]) + names(fields["Recommends"]) + everywhere, deps, providers)
    missing = 0
    for path, packages in sorted(owners(paths).items()):
        if not packages & declared:
            print(f"{path} ({', '.join(sorted(packages))})")
            missing += 1
    sys.exit(1 if missing else 0)


if __name__ == "__main__":
    main()
