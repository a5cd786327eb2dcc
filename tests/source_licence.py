#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a source file of the project lacks its licence line at the top."""
import os
import sys

LINE = "SPDX-License-Identifier: GPL-3.0-or-later"
FOLDERS = ("src", "tests", "bench", "cmake", "scripts", ".ci")
SUFFIXES = (".cpp", ".h", ".qml", ".js", ".py", ".sh", ".cmake")


def is_source(path):
    name = os.path.basename(path)
    if name == "CMakeLists.txt" or name.endswith(SUFFIXES):
        return True
    # The scripts without a suffix (scripts/run, bench/idle, .ci/run) start with a shebang.
    if "." not in name:
        with open(path, "rb") as f:
            return f.read(2) == b"#!"
    return False


def main():
    root = sys.argv[1]
    missing = []
    paths = [os.path.join(root, "CMakeLists.txt")]
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if d not in ("__pycache__",)]
            paths += [os.path.join(base, f) for f in files]
    checked = 0
    for path in paths:
        if not is_source(path):
            continue
        checked += 1
        with open(path, encoding="utf-8") as f:
            head = [f.readline() for _ in range(2)]
        if not any(LINE in line for line in head):
            missing.append(os.path.relpath(path, root))
    for path in sorted(missing):
        print(f"no licence line: {path}")
    print(f"{checked} source files checked")
    return 1 if missing or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
