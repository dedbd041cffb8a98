#!/usr/bin/env python3
"""Lists the mutable variables of static storage that the engine's object files define.

A developer's tool, not part of the test suite. It reads the writable data sections (nm types
b, B, d, D) of every object file of the engine's library targets, drops what the compiler adds
(guard variables, typeinfo, vtables) and the constants that only need dynamic initialisation,
and prints the rest by source file: namespace-scope variables first, then function-local
statics. A variable that is a member of a struct named "...State" is one variable, so a file
whose statics were gathered into one state struct shows that struct's single instance.

Usage: list_statics.py BUILD_DIR [FOLDER ...]    (default: every engine folder)
"""
import pathlib
import re
import subprocess
import sys

FOLDERS = ["core", "platform", "formats", "renderer", "project", "brain", "input", "sound",
           "simulation", "network", "overlay", "scene", "tools", "distribution", "shell"]
SKIP = re.compile(r"guard variable|typeinfo|vtable|VTT for|construction vtable|__")


def source_of(obj: pathlib.Path, build: pathlib.Path, folder: str) -> str:
    # build/FOLDER/CMakeFiles/zuvel_FOLDER.dir/SUB/FILE.cpp.o -> FOLDER/SUB/FILE.cpp
    rel = obj.relative_to(build / folder / "CMakeFiles")
    return str(pathlib.Path(folder, *rel.parts[1:]))[: -len(".o")]


def declared_const(source: pathlib.Path, name: str) -> bool:
    try:
        text = source.read_text(errors="replace")
    except OSError:
        return False
    for line in text.splitlines():
        if re.search(r"\b" + re.escape(name) + r"\b\s*(\[[^\]]*\]\s*)*(=|;|\{|\()", line) and \
                not line.lstrip().startswith("//"):
            head = line.split(name)[0]
            if "constexpr" in head or (re.search(r"\bconst\b", head) and "*" not in head.split("const")[-1]):
                return True
            return False
    return False


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = pathlib.Path(sys.argv[1]).resolve()
    root = pathlib.Path(__file__).resolve().parents[2]
    folders = sys.argv[2:] or FOLDERS
    total_scope = total_local = loose_files = 0
    for folder in folders:
        objs = sorted((build / folder / "CMakeFiles").glob("zuvel_*.dir/**/*.o"))
        for obj in objs:
            out = subprocess.run(["nm", "-C", "--defined-only", str(obj)], capture_output=True,
                                 text=True).stdout
            src = source_of(obj, build, folder)
            scope, local = [], []
            for line in out.splitlines():
                parts = line.split(" ", 2)
                if len(parts) != 3 or parts[1] not in "bBdD" or SKIP.search(parts[2]):
                    continue
                symbol = parts[2].replace("(anonymous namespace)", "{anonymous}")
                name = symbol.rsplit("::", 1)[-1]
                if re.search(r"\)(\s*const)?::", symbol):
                    local.append(symbol)
                elif not declared_const(root / src, name):
                    scope.append(symbol)
            if scope or local:
                loose_files += len(scope) > 1
                print(f"{src}:" + ("  (more than one: not yet gathered)" if len(scope) > 1 else ""))
                for s in scope:
                    print(f"  {s}")
                for s in local:
                    print(f"  (local) {s}")
            total_scope += len(scope)
            total_local += len(local)
    print(f"{total_scope} namespace-scope, {total_local} function-local; "
          f"{loose_files} files with more than one namespace-scope variable")
    return 0


if __name__ == "__main__":
    sys.exit(main())
