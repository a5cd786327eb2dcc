#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The panel by keyboard, end to end on a real X server with an XEmbed tray and the mock ScreenSaver
# service: a click on the tray icon opens the panel; Tab reaches the controls, found by their
# accessible names and roles (never by pixel positions); Space switches 螢幕保持亮著 on, which takes
# an inhibition; Escape closes the panel; after reopening, Tab reaches 結束 and Space quits, releasing
# the hold. What a screen reader would be told comes from the panel's accessibility dump
# (ZORVIK_PANEL_ACCESSIBILITY_DUMP): a headless display has no accessibility bus.
# Usage: e2e_panel.sh ZORVIK_EXECUTABLE ARTIFACTS_DIR
set -euo pipefail

zorvik=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mocks="$here/../mocks"
reason="Zorvik Work Modes — Keep Screen On"
screen_name="螢幕保持亮著"
quit_name="結束 Zorvik"

# shellcheck source=desktop-session.sh
source "$here/desktop-session.sh"
# shellcheck source=panel-keyboard.sh
source "$here/panel-keyboard.sh"
session_require_tools Xvfb trayer xdotool xwininfo import dbus-daemon dbus-monitor gdbus
[ -x "$zorvik" ] || session_fail "no executable at $zorvik"
[ -f "$mocks/screensaver.py" ] || session_fail "missing mock $mocks/screensaver.py"
mkdir -p "$artifacts"
trap session_stop EXIT

session_start
session_start_mock "$mocks/screensaver.py" org.freedesktop.ScreenSaver

inhibition_reasons() {
  gdbus call --session -d org.freedesktop.ScreenSaver -o /org/freedesktop/ScreenSaver \
    -m org.freedesktop.DBus.Mock.GetInhibitions | grep -o "'reason': <'[^']*'>" |
    sed "s/'reason': <'\(.*\)'>/\1/" || true
}
holds_exactly_one() { [ "$(inhibition_reasons)" = "$reason" ]; }
holds_nothing() { [ -z "$(inhibition_reasons)" ]; }

dump="$session_dir/accessibility.tsv"
log="$artifacts/e2e-panel-zorvik.log"
: >"$dump"
ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  LSAN_OPTIONS="suppressions=$here/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  ZORVIK_PANEL_ACCESSIBILITY_DUMP="$dump" "$zorvik" >"$log" 2>&1 &
zorvik_pid=$!
session_track_pid "$zorvik_pid"
session_wait 30 tray_icon_window >/dev/null || { cat "$log" >&2; session_fail "the tray icon was never embedded"; }
zorvik_gone() { ! kill -0 "$zorvik_pid" 2>/dev/null; }
panel_closed() { ! panel_window >/dev/null; }

echo "== open from the tray; the controls by their accessible names"
open_panel
holds_nothing || session_fail "something was held before any switch: $(inhibition_reasons)"
last_tree >"$artifacts/e2e-panel-accessible-tree.tsv"
switch=$(node CheckBox "$screen_name")
[ -n "$switch" ] || { last_tree >&2; session_fail "no $screen_name switch in the accessible tree"; }
inside_panel "$switch"
[[ $(cut -f5 <<<"$switch") == *unchecked* && $(cut -f3 <<<"$switch") == 關閉 ]] ||
  session_fail "$screen_name is not off at the start: $switch"
quit=$(node Button "$quit_name")
[ -n "$quit" ] || { last_tree >&2; session_fail "no $quit_name button in the accessible tree"; }
inside_panel "$quit"

echo "== Tab to $screen_name, Space switches it on"
tab_to CheckBox "$screen_name"
press space
session_wait 10 holds_exactly_one || session_fail "expected one inhibition \"$reason\", found: $(inhibition_reasons)"
# The switch follows the store once the hold is taken; Shift, which changes nothing, has the panel
# describe the focused item again.
focus_says_on() {
  local focus
  press Shift
  focus=$(last_line key)
  [ "$(cut -f1,2,3 <<<"$focus")" = "CheckBox"$'\t'"$screen_name"$'\t'"開啟" ] &&
    [[ ,$(cut -f5 <<<"$focus"), == *,checked,* && $(cut -f5 <<<"$focus") == *focused* ]]
}
session_wait 10 focus_says_on || session_fail "the focused switch does not say it is on: $(last_line key)"
import -window root "$artifacts/e2e-panel-keyboard.png"

echo "== Escape closes the panel and keeps the hold"
xdotool key Escape
session_wait 10 panel_closed || session_fail "Escape did not close the panel"
! zorvik_gone || session_fail "Escape ended zorvik"
holds_exactly_one || session_fail "closing the panel changed the hold: $(inhibition_reasons)"

echo "== reopen; Tab to $quit_name, Space quits and releases the hold"
sleep 0.5
open_panel
switch=$(node CheckBox "$screen_name")
[[ $(cut -f3 <<<"$switch") == 開啟 ]] || session_fail "$screen_name does not say it is on after reopening: $switch"
tab_to Button "$quit_name"
dbus-monitor --session "type='method_call',interface='org.freedesktop.ScreenSaver',member='UnInhibit'" \
  >"$session_dir/release.log" 2>&1 &
monitor_pid=$!
session_track_pid "$monitor_pid"
sleep 0.5
xdotool key space
session_wait 20 zorvik_gone || session_fail "Space on $quit_name did not quit zorvik"
status=0
wait "$zorvik_pid" || status=$?
[ "$status" -eq 0 ] || { cat "$log" >&2; session_fail "zorvik exited with status $status"; }
kill "$monitor_pid"
grep -q 'member=UnInhibit' "$session_dir/release.log" || session_fail "zorvik quit without releasing its inhibition"
holds_nothing || session_fail "still held after quitting: $(inhibition_reasons)"

echo "PASS: the panel from the tray by keyboard: $screen_name on with Space, Escape closes, $quit_name quits and releases"
