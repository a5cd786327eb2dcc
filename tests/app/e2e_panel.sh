#!/usr/bin/env bash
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

count_lines() { grep -c "^$1"$'\t' "$dump" || true; }
more_lines_than() { (($(count_lines "$1") > $2)); }
# The fields of the last line of a kind: ROLE NAME VALUE GEOMETRY STATE.
last_line() { grep "^$1"$'\t' "$dump" | tail -n1 | cut -f2-; }
# The accessible tree written at the last open, one "ROLE<TAB>NAME<TAB>VALUE<TAB>X Y W H<TAB>STATE" a line.
last_tree() { awk '/^shown\t/ { tree = "" } /^node\t/ { sub(/^node\t/, ""); tree = tree $0 "\n" } END { printf "%s", tree }' "$dump"; }
# The shown object of that role and name (a closed section's controls are in the tree, invisible).
node() {
  last_tree | awk -F'\t' -v role="$1" -v name="$2" '$1 == role && $2 == name && $5 !~ /invisible/ { print; exit }'
}

open_panel() {
  local before icon_x icon_y
  before=$(count_lines shown)
  read -r icon_x icon_y < <(window_centre "$(tray_icon_window)")
  xdotool mousemove "$icon_x" "$icon_y" click 1
  session_wait 30 more_lines_than shown "$before" || { cat "$log" >&2; session_fail "the panel did not open"; }
  session_wait 10 panel_window >/dev/null || session_fail "the panel drew but no panel window is mapped"
  read -r panel_id panel_x panel_y panel_w panel_h < <(panel_window)
  echo "panel window $panel_id at $panel_x,$panel_y size ${panel_w}x$panel_h"
}

# Fails unless the accessible object described by $1 lies inside the panel window.
inside_panel() {
  local x y w h
  read -r x y w h < <(cut -f4 <<<"$1")
  ((w > 0 && h > 0 && x >= panel_x && y >= panel_y && x + w <= panel_x + panel_w && y + h <= panel_y + panel_h)) ||
    session_fail "\"$(cut -f2 <<<"$1")\" at $x,$y ${w}x$h is outside the panel"
}

# press KEY: sends a key to the focused panel and waits for the panel's line after it.
press() {
  local before
  before=$(count_lines key)
  xdotool key "$1"
  session_wait 10 more_lines_than key "$before" || session_fail "the panel saw no $1"
}

# tab_to ROLE NAME: Tab until the keyboard focus is on that object; prints the names passed on the way.
tab_to() {
  local i focus passed=()
  for ((i = 0; i < 60; i++)); do
    press Tab
    focus=$(last_line key)
    passed+=("$(cut -f2 <<<"$focus")")
    if [ "$(cut -f1 <<<"$focus")" = "$1" ] && [ "$(cut -f2 <<<"$focus")" = "$2" ]; then
      [[ $(cut -f5 <<<"$focus") == *focused* ]] || session_fail "\"$2\" has the focus but does not say so: $focus"
      inside_panel "$focus"
      echo "Tab order to $2: $(IFS='|'; echo "${passed[*]}")"
      return 0
    fi
  done
  session_fail "Tab never reached $1 \"$2\"; passed: $(IFS='|'; echo "${passed[*]}")"
}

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
