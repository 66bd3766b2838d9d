#!/usr/bin/env python3
"""Compares the functions that the folder archives define and the program
does not hold with the reviewed list of functions meant to be absent from it
(see scripts/check-reachability).

    reachability.py <build folder> <program> <list> [--list]
"""
import glob
import os
import re
import subprocess
import sys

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


def function_signature(demangled):
    """'void ns::Foo<int>(int, float) const' -> 'ns::Foo<int>(int, float) const':
    the name with its template arguments and parameter list, without a return
    type, so that each overload and each template instance is a function of
    its own. A lambda or local class counts as the function it sits in."""
    text = demangled.replace(ANON, "\x01")
    depth = 0
    open_at = close_at = -1
    for i, c in enumerate(text):
        if c in "<{":
            depth += 1
        elif c in ">}":
            depth -= 1
        elif c == "(":
            if depth == 0 and open_at < 0:
                open_at = i
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0 and open_at >= 0:
                close_at = i
                break
    if open_at < 0 or close_at < 0:
        return demangled
    head, params, rest = text[:open_at], text[open_at:close_at + 1], text[close_at + 1:]
    # A return type stands before the name, apart from it by a space outside
    # any template argument list.
    depth, cut = 0, -1
    for i, c in enumerate(head):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == " " and depth == 0:
            cut = i
    name = head if head.lstrip().startswith("operator") or cut < 0 else head[cut + 1:]
    qualifier = " const" if rest.startswith(" const") else ""
    return (name.strip() + params + qualifier).replace("\x01", ANON)


def text_symbols(nm_output, with_objects):
    """(mangled name, object) of each function nm lists."""
    out, obj = [], ""
    for line in nm_output.splitlines():
        if with_objects and line.endswith(":") and " " not in line:
            obj = line[:-1]
            continue
        fields = line.split()
        if len(fields) == 3 and fields[1] in "TtWw":
            out.append((fields[2], obj))
    return out


def main():
    build, program, listfile = sys.argv[1:4]
    list_only = "--list" in sys.argv[4:]
    # Every function the folder archives define, member by member: an
    # archive member that the link never loads does not show among the
    # sections the linker drops, but its functions are as absent.
    defined = []
    for archive in sorted(glob.glob(os.path.join(build, "src", "client", "*", "libvl_*.a"))):
        folder = os.path.basename(archive)[len("libvl_"):-len(".a")]
        nm = subprocess.run(["nm", "--defined-only", archive], capture_output=True, text=True, check=True).stdout
        for name, obj in text_symbols(nm, True):
            if obj not in FOREIGN_OBJECTS:
                defined.append((name, folder + "/" + obj.removesuffix(".cpp.o")))
    # Each overload and template instance is a function of its own: one
    # that the program drops hides behind no namesake that it links.
    dropped = {}
    demangled = demangle([m for m, _ in defined])
    for text, (_, obj) in zip(demangled, defined):
        name = function_name(text)
        if name and not name.startswith(FOREIGN_PREFIXES):
            dropped.setdefault(function_signature(text), (name, set()))[1].add(obj)

    nm = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True, check=True).stdout
    held_text = demangle([m for m, _ in text_symbols(nm, False)])
    held = {function_signature(d) for d in held_text}
    held_names = {function_name(d) for d in held_text}
    # A name none of whose forms the program holds is one entry (its line
    # covers every overload); a name that the program holds in some forms
    # has an entry for each form it drops, by its full signature.
    unreached = {}
    for signature, (name, objs) in dropped.items():
        if signature in held:
            continue
        key = name if name not in held_names else signature
        unreached.setdefault(key, set()).update(objs)
    forms = sum(1 for s, (n, _) in dropped.items() if s not in held)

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
    print(f"reachability: {forms} functions of src/client (overloads and template instances apart) unreached by "
          f"the program, under {len(unreached)} entries; {len(listed)} listed")
    return status


if __name__ == "__main__":
    sys.exit(main())
