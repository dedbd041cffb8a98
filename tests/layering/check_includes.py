#!/usr/bin/env python3
"""Fails when an #include of the engine runs from a layer up to a higher one.

Each source folder is a layer and may include only itself and the folders listed for it here,
the same order the CMake library targets link in. Usage: check_includes.py SOURCE_DIR
"""
import pathlib
import re
import sys

# Folder -> the folders below it that it may include.
ALLOWED = {
    "core": set(),
    "platform": {"core"},
    "formats": {"core"},
    "renderer": {"core", "formats"},
    "project": {"core", "platform", "formats"},
    "brain": {"core", "platform", "formats", "project"},
    "input": {"core", "platform", "formats", "project", "brain"},
    "sound": {"core", "platform", "formats", "project", "brain", "input"},
    "simulation": {"core", "platform", "formats", "project", "brain", "input", "sound"},
    "network": {"core", "platform", "formats", "project", "brain", "input", "sound", "simulation"},
}
ALLOWED["overlay"] = set(ALLOWED) | {"renderer"}
ALLOWED["scene"] = ALLOWED["overlay"] | {"overlay"}
ALLOWED["tools"] = ALLOWED["scene"] | {"scene"}
ALLOWED["distribution"] = ALLOWED["tools"] | {"tools"}
ALLOWED["shell"] = ALLOWED["distribution"] | {"distribution"}
for layer, below in ALLOWED.items():
    below.discard(layer)

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    bad = []
    for layer in ALLOWED:
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m or "/" not in m.group(1):
                    continue
                target = m.group(1).split("/")[0]
                if target != layer and target in ALLOWED and target not in ALLOWED[layer]:
                    bad.append(f"{path.relative_to(root)}:{number}: {layer}/ includes {m.group(1)}")
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} include(s) run up from a lower layer")
        return 1
    print("includes follow the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
