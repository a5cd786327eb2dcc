#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails unless every text the program shows has a finished English translation.

Arguments: the .ts file, the lupdate program and a file listing the sources lupdate reads (one
path a line, as the build gives them to lupdate). Checks the .ts as it is (every message finished,
none vanished or obsolete), then runs lupdate over the sources into a copy of it: a text in the
code that the .ts lacks comes back unfinished, one the .ts has but the code no longer uses comes
back vanished, and both fail.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ts_path, lupdate, source_list = sys.argv[1:4]


def messages(path):
    """(context, source) -> (translation type, translation text) for every message."""
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            key = (name, message.findtext("source"))
            found[key] = (translation.get("type"), translation.text or "")
    return found


def problems(found):
    bad = []
    for (context, source), (kind, text) in sorted(found.items()):
        if kind is not None:
            bad.append(f"{kind}: [{context}] {source!r}")
        elif not text.strip():
            bad.append(f"empty: [{context}] {source!r}")
    return bad


committed = messages(ts_path)
failures = problems(committed)

sources = [line for line in pathlib.Path(source_list).read_text(encoding="utf-8").split("\n") if line]
if not sources:
    sys.exit("no sources listed in " + source_list)
with tempfile.TemporaryDirectory() as folder:
    copy = pathlib.Path(folder) / pathlib.Path(ts_path).name
    shutil.copyfile(ts_path, copy)
    run = subprocess.run([lupdate, "-locations", "none", *sources, "-ts", str(copy)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("lupdate failed:\n" + run.stdout + run.stderr)
    refreshed = messages(copy)
failures += [f"not in {pathlib.Path(ts_path).name} (run the update_translations target): {p}"
             for p in problems(refreshed) if not p.startswith("vanished")]
failures += [f"no longer in the code: {p}" for p in problems(refreshed) if p.startswith("vanished")]
failures = sorted(set(failures))

print(f"{len(committed)} messages, {len(sources)} sources")
if not committed:
    failures.append("no messages in " + ts_path)
if failures:
    print("\n".join(failures))
    sys.exit(1)
