#!/usr/bin/env python3
"""Compares the functions that the program's link dropped with the reviewed
list of functions meant to be absent from it (see scripts/check-reachability).

    reachability.py <link log> <program> <list> [--list]
"""
import re
import subprocess
import sys

DROPPED = re.compile(r"removing unused section '\.text\.([^']+)' in file '[^']*(libvl_[a-z]+)\.a\(([^)]*)\)'")
# Third-party code compiled into a folder's archive.
FOREIGN_OBJECTS = {"stb_impl.cpp.o"}
FOREIGN_PREFIXES = ("std::", "__gnu_cxx::", "__cxxabiv1::")
ANON = "(anonymous namespace)"


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return out.stdout.split("\n")[: len(names)]


def function_name(demangled):
    """'void ns::Foo<int>(int, float) const' -> 'ns::Foo'; a lambda or local
    class counts as the function it sits in."""
    text = demangled.replace(ANON, "\x01")
    depth = 0
    cut = len(text)
    for i, c in enumerate(text):
        if c in "<{":
            depth += 1
        elif c in ">}":
            depth -= 1
        elif c == "(":
            if depth == 0:
                cut = i
                break
            depth += 1
        elif c == ")":
            depth -= 1
    head = text[:cut]
    # Drop template arguments, then a return type in front of the name.
    plain, depth = [], 0
    for c in head:
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif depth == 0:
            plain.append(c)
    name = "".join(plain).strip()
    if " " in name and not name.startswith("operator"):
        name = name.rsplit(" ", 1)[1]
    return name.replace("\x01", ANON)


def main():
    log, program, listfile = sys.argv[1:4]
    list_only = "--list" in sys.argv[4:]
    sections, objects = [], []
    for line in open(log, errors="replace"):
        m = DROPPED.search(line)
        if not m or m.group(3) in FOREIGN_OBJECTS:
            continue
        sections.append(m.group(1))
        objects.append(m.group(2)[len("libvl_"):] + "/" + m.group(3).removesuffix(".cpp.o"))
    dropped = {}
    for name, obj in zip((function_name(d) for d in demangle(sections)), objects):
        if name and not name.startswith(FOREIGN_PREFIXES):
            dropped.setdefault(name, set()).add(obj)

    nm = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True).stdout
    mangled = [l.split()[2] for l in nm.splitlines() if len(l.split()) == 3 and l.split()[1] in "TtWw"]
    held = {function_name(d) for d in demangle(mangled)}
    unreached = {n: o for n, o in dropped.items() if n not in held}

    if list_only:
        for n in sorted(unreached):
            print(f"{n}\t{' '.join(sorted(unreached[n]))}")
        return 0

    listed = {}
    for number, line in enumerate(open(listfile), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        parts = re.split(r"\t|  +", line.rstrip("\n"), maxsplit=1)
        name, reason = parts[0].strip(), (parts[1] if len(parts) > 1 else "")
        if not reason.strip():
            print(f"{listfile}:{number}: {name} has no reason")
            return 1
        listed[name] = number

    status = 0
    missing = sorted(set(unreached) - set(listed))
    stale = sorted(set(listed) - set(unreached))
    if missing:
        print(f"functions of src/client that the program never links and {listfile} does not name")
        print("(wire each where the game calls it, delete it, or list it with its reason):")
        for n in missing:
            print(f"  {n}  [{' '.join(sorted(unreached[n]))}]")
        status = 1
    if stale:
        print(f"functions named in {listfile} that the program links or that no longer exist (take them off):")
        for n in stale:
            print(f"  {n}  (line {listed[n]})")
        status = 1
    print(f"reachability: {len(unreached)} functions of src/client unreached by the program, {len(listed)} listed")
    return status


if __name__ == "__main__":
    sys.exit(main())
