#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a text that the Linux build can show names Mac, macOS, Apple or their menus.

Walks every string literal of the sources the Linux build compiles (C++ and QML under src/, the
macOS backends and the macOS word table excepted), their English translations in translations/ (the
macOS table's again excepted) and every line of the installed desktop files.
Comments are not texts and are skipped.
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

root = pathlib.Path(sys.argv[1])
forbidden = re.compile(r"\bMac\b|macOS|Mac OS|Apple|Finder|選單列|「應用程式」|系統設定 >|  OFF")
literal = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def without_comments(text):
    # Block comments, then line comments outside literals.
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    out = []
    for line in text.split("\n"):
        result, i, quoted = "", 0, False
        while i < len(line):
            c = line[i]
            if c == "\\" and quoted:
                result += line[i:i + 2]
                i += 2
                continue
            if c == '"':
                quoted = not quoted
            if not quoted and line.startswith("//", i):
                break
            result += c
            i += 1
        out.append(result)
    return "\n".join(out)


def macos_table_removed(path, text):
    # The macOS build's own words stay as they are; only the freedesktop table ships here.
    if path.name != "SystemWords.cpp":
        return text
    start = text.index("SystemWords::macOS()")
    end = text.index("return words;", start)
    return text[:start] + "\n" * text[start:end].count("\n") + text[end:]


failures = []
sources = [p for p in (root / "src").rglob("*") if p.suffix in {".cpp", ".h", ".qml"}]
sources = [p for p in sources if "macos" not in p.relative_to(root).parts]
for path in sorted(sources):
    text = macos_table_removed(path, without_comments(path.read_text(encoding="utf-8")))
    for number, line in enumerate(text.split("\n"), 1):
        for match in literal.finditer(line):
            if forbidden.search(match.group(0)):
                failures.append(f"{path.relative_to(root)}:{number}: {match.group(0)}")
for path in sorted((root / "data").rglob("*")):
    if path.suffix in {".desktop", ".xml", ".in"} and path.is_file():
        for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
            if forbidden.search(line):
                failures.append(f"{path.relative_to(root)}:{number}: {line.strip()}")

# The English translation of those texts; the macOS table's own words are not shown here.
translations = sorted((root / "translations").glob("*.ts"))
for path in translations:
    for context in ET.parse(path).getroot().iter("context"):
        if context.findtext("name") == "SystemWordsMac":
            continue
        for message in context.iter("message"):
            text = message.findtext("translation") or ""
            if forbidden.search(text):
                failures.append(f"{path.relative_to(root)}: [{context.findtext('name')}] {text}")

print(f"{len(sources)} source files and {len(translations)} translations walked")
if not translations:
    sys.exit("no translations under " + str(root / "translations"))
if not sources:
    sys.exit("no sources under " + str(root / "src"))
if failures:
    print("texts that name another system:")
    print("\n".join(failures))
    sys.exit(1)
