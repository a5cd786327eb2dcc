#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An installed Zorvik on a desktop: installs the build into a throwaway prefix, starts the installed
# executable under Xvfb with an XEmbed tray, clicks its tray icon and checks that the panel opens,
# drawn by the library it mapped from <prefix>/<libdir>/zorvik/ without a loading failure logged,
# and that the window's class is the StartupWMClass of the installed desktop entry. SIGTERM ends it.
# Usage: e2e_install.sh BUILD_DIR
set -euo pipefail

build=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=desktop-session.sh
source "$here/desktop-session.sh"
session_require_tools cmake Xvfb trayer xdotool xwininfo xprop import dbus-daemon

trap session_stop EXIT
session_start
work="$session_dir"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || session_fail "cmake --install failed: $(cat "$work/install.log")"
zorvik="$prefix/bin/zorvik"
[ -x "$zorvik" ] || session_fail "no executable at $zorvik"
library=$(find "$prefix" -path '*/zorvik/libzorvik-panel.so' -print -quit)
[ -n "$library" ] || session_fail "no libzorvik-panel.so under $prefix/*/zorvik/: $(cd "$prefix" && find . -type f)"
[ ! -e "$prefix/bin/libzorvik-panel.so" ] || session_fail "the library was installed beside the executable"
desktop="$prefix/share/applications/com.zorvik.workmodes.desktop"
[ -f "$desktop" ] || session_fail "no desktop entry at $desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
echo "installed: $zorvik, $library, $desktop"

# Full stacks for the suppressions of Qt's own leaks, as in e2e_tray.sh (sanitizer builds).
ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  LSAN_OPTIONS="suppressions=$here/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$zorvik" >"$work/zorvik.log" 2>&1 &
zorvik_pid=$!
session_track_pid "$zorvik_pid"

session_wait 30 tray_icon_window >/dev/null || { cat "$work/zorvik.log" >&2; session_fail "the tray icon was never embedded"; }
read -r icon_x icon_y < <(window_centre "$(tray_icon_window)")
xdotool mousemove "$icon_x" "$icon_y" click 1
session_wait 30 panel_window >/dev/null || { cat "$work/zorvik.log" >&2; session_fail "a click on the tray icon opened no panel"; }
read -r panel_id _ < <(panel_window)
panel_drawn() { [ "$(window_pixel "$panel_id" 3 3)" = 245,241,232 ]; }
session_wait 15 panel_drawn || session_fail "the panel was never drawn (pixel: $(window_pixel "$panel_id" 3 3))"
echo "panel window $panel_id open"

grep -qF "$library" "/proc/$zorvik_pid/maps" || session_fail "the installed zorvik did not load $library"
! grep -q "cannot load the panel" "$work/zorvik.log" || session_fail "loading failure logged: $(cat "$work/zorvik.log")"
# WM_CLASS = "instance", "class": the desktop matches StartupWMClass against either.
xprop -id "$panel_id" WM_CLASS | grep -qF "\"$wm_class\"" ||
  session_fail "StartupWMClass=$wm_class does not match the panel's $(xprop -id "$panel_id" WM_CLASS)"

kill -TERM "$zorvik_pid"
status=0
wait "$zorvik_pid" || status=$?
[ "$status" -eq 0 ] || { cat "$work/zorvik.log" >&2; session_fail "the installed zorvik exited with status $status"; }
echo "PASS: the installed zorvik opens its panel from the tray with $library"
