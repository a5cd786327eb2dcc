#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` gives the desktop, installed as the Debian package lays it out (prefix /usr
# under a throwaway DESTDIR): a valid desktop entry whose Exec is the installed program and whose
# Icon exists in the hicolor theme at every size it is drawn for (PNGs of exactly that size, and
# the scalable SVG), and valid AppStream metainfo that launches that entry, provides that program
# and has release notes for the project's version.
# Usage: install_desktop_files.sh BUILD_DIR PROJECT_VERSION
set -euo pipefail

build=$1
version=$2
id=com.zorvik.workmodes

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cmake desktop-file-validate appstreamcli python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "missing tool: $tool (scripts/bootstrap installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-desktop-files.XXXXXX")
trap 'rm -rf "$work"' EXIT

root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
share="$root/usr/share"
desktop="$share/applications/$id.desktop"
metainfo="$share/metainfo/$id.metainfo.xml"
[ -f "$desktop" ] || fail "no desktop entry at $desktop: $(cd "$root" && find . -type f)"
[ -f "$metainfo" ] || fail "no metainfo at $metainfo: $(cd "$root" && find . -type f)"

# desktop-file-validate prints hints and warnings but exits 0 for them: any output fails.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/validate.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/validate.log")"
# A distribution can take it: a free licence in the metainfo, Debian's copyright file in the doc folder.
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo names no GPL-3.0-or-later"
grep -q '^License: GPL-3.0-or-later' "$share/doc/zorvik/copyright" || fail "no copyright file under $share/doc/zorvik"
# English (the default) and Traditional Chinese: names, descriptions and keywords.
for key in 'Name' 'Name\[zh_TW\]' 'Comment' 'Comment\[zh_TW\]' 'Keywords' 'Keywords\[zh_TW\]'; do
  grep -q "^$key=." "$desktop" || fail "the desktop entry has no $key"
done
for element in name summary p keyword; do
  grep -q "<$element>" "$metainfo" || fail "the metainfo has no English <$element>"
  grep -q "<$element xml:lang=\"zh_TW\">" "$metainfo" || fail "the metainfo has no zh_TW <$element>"
done
# The installed tree as a whole: the metainfo's launchable desktop entry is there too.
appstreamcli validate-tree --no-net "$root" >"$work/validate-tree.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/validate-tree.log")"

entry_value() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
exec_program=$(entry_value Exec | awk '{ print $1 }')
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program in /usr/bin"
[ "$(entry_value Icon)" = "$id" ] || fail "Icon=$(entry_value Icon), expected $id"

icons="$share/icons/hicolor"
python3 - "$icons" "$id" <<'EOF' || fail "icons"
import struct, sys, xml.etree.ElementTree as ET
icons, name = sys.argv[1], sys.argv[2]
for size in (16, 22, 24, 32, 48, 64, 128, 256):
    path = f"{icons}/{size}x{size}/apps/{name}.png"
    try:
        head = open(path, "rb").read(24)
    except OSError as error:
        sys.exit(f"FAIL: {error}")
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        sys.exit(f"FAIL: {path} is not a PNG")
    width, height = struct.unpack(">II", head[16:24])
    if (width, height) != (size, size):
        sys.exit(f"FAIL: {path} is {width}x{height}")
svg = ET.parse(f"{icons}/scalable/apps/{name}.svg").getroot()
if svg.tag != "{http://www.w3.org/2000/svg}svg" or not svg.get("viewBox"):
    sys.exit("FAIL: the scalable icon is not an SVG with a viewBox")
EOF

# The metainfo names this entry, this program and this version.
python3 - "$metainfo" "$id" "$exec_program" "$version" <<'EOF' || fail "metainfo"
import sys, xml.etree.ElementTree as ET
path, name, program, version = sys.argv[1:]
component = ET.parse(path).getroot()
def texts(query):
    return [element.text for element in component.findall(query)]
checks = [
    (texts("id") == [name], f"id {texts('id')}"),
    (texts("launchable[@type='desktop-id']") == [f"{name}.desktop"], "launchable"),
    (program in texts("provides/binary"), f"provides/binary {texts('provides/binary')}"),
    (version in [r.get("version") for r in component.findall("releases/release")], f"no release {version}"),
    (component.find(f"releases/release[@version='{version}']/description") is not None, f"no notes for {version}"),
]
for ok, what in checks:
    if not ok:
        sys.exit(f"FAIL: {path}: {what}")
EOF

echo "PASS: desktop entry, icons and metainfo installed and valid ($(cd "$root" && find . -type f | wc -l) files)"
