#!/usr/bin/env bash
# An installed Zorvik finds its panel library: installs the build into a throwaway prefix, starts
# the installed executable without a tray (so it opens the panel at once, as a window, on the
# offscreen platform) and checks that the library it mapped is the installed one, from
# <prefix>/<libdir>/zorvik/, and that it logged no loading failure. SIGTERM ends it.
# Usage: e2e_install.sh BUILD_DIR
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop-session.sh
source "$here/desktop-session.sh"
session_require_tools cmake

work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-install.XXXXXX")
zorvik_pid=""
cleanup() {
  [ -n "$zorvik_pid" ] && kill "$zorvik_pid" 2>/dev/null && wait "$zorvik_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || session_fail "cmake --install failed: $(cat "$work/install.log")"
zorvik="$prefix/bin/zorvik"
[ -x "$zorvik" ] || session_fail "no executable at $zorvik"
library=$(find "$prefix" -path '*/zorvik/libzorvik-panel.so' -print -quit)
[ -n "$library" ] || session_fail "no libzorvik-panel.so under $prefix/*/zorvik/: $(cd "$prefix" && find . -type f)"
[ ! -e "$prefix/bin/libzorvik-panel.so" ] || session_fail "the library was installed beside the executable"
echo "installed: $zorvik, $library"

mkdir -p "$work/home" "$work/config" "$work/data"
mkdir -m 700 "$work/runtime"
# No session bus and no display: no tray, so the panel opens as a window right away.
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus" \
  QT_QPA_PLATFORM=offscreen "$zorvik" >"$work/zorvik.log" 2>&1 &
zorvik_pid=$!

maps_installed_library() { grep -qF "$library" "/proc/$zorvik_pid/maps" 2>/dev/null; }
session_wait 30 maps_installed_library || {
  cat "$work/zorvik.log" >&2
  session_fail "the installed zorvik did not load $library"
}
! grep -q "cannot load the panel" "$work/zorvik.log" || session_fail "loading failure logged: $(cat "$work/zorvik.log")"

kill -TERM "$zorvik_pid"
status=0
wait "$zorvik_pid" || status=$?
zorvik_pid=""
[ "$status" -eq 0 ] || { cat "$work/zorvik.log" >&2; session_fail "the installed zorvik exited with status $status"; }
echo "PASS: the installed zorvik loads its panel from $library"
