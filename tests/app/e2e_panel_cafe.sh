#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cafe mode through the panel, end to end, as a user would: the real Zorvik under Xvfb with an
# XEmbed tray, on GNOME's real Linux backends (gnome-desktop.sh: the extension service and session
# manager as mocks, GSettings' keyfile store, a real PulseAudio server). A click on the tray icon
# opens the panel; by keyboard only, with controls found by their accessible names (never by pixel
# positions): the cafe details open, 外觀 is set to 深色 in its menu, Space on the 咖啡廳模式 switch
# starts cafe mode. Checked from outside: the desktop icons hidden, the color scheme dark, the
# default sink muted, idle and suspend inhibited, `zorvik status` counting down. Then 結束 quits
# through Space, and everything is back as it was, nothing held, exit status 0.
# Usage: e2e_panel_cafe.sh ZORVIK_EXECUTABLE GNOME_SCHEMA_SOURCES ARTIFACTS_DIR
set -euo pipefail

zorvik=$1
schema_sources=$2
artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
cafe_name="咖啡廳模式"
details_name="展開咖啡廳模式設定"
appearance_name="外觀"
quit_name="結束 Zorvik"

# shellcheck source=desktop-session.sh
source "$here/desktop-session.sh"
# shellcheck source=panel-keyboard.sh
source "$here/panel-keyboard.sh"
# shellcheck source=gnome-desktop.sh
source "$here/gnome-desktop.sh"
session_require_tools Xvfb trayer xdotool xwininfo import dbus-daemon gdbus python3
[ -x "$zorvik" ] || session_fail "no executable at $zorvik"
mkdir -p "$artifacts"
trap session_stop EXIT

session_start
gnome_desktop_start "$session_dir" "$schema_sources" session_pids session_fail

desktop_is() { [ "$(gnome_desktop_state)" = "$1" ]; }
expect_desktop() {
  session_wait 15 desktop_is "$1" || session_fail "$2: expected [$1], found [$(gnome_desktop_state)]"
  echo "ok: $2: $1"
}
expect_desktop "$gnome_untouched" "before anything"

export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
dump="$session_dir/accessibility.tsv"
log="$artifacts/e2e-panel-cafe-zorvik.log"
: >"$dump"
ZORVIK_PANEL_ACCESSIBILITY_DUMP="$dump" "$zorvik" >"$log" 2>&1 &
zorvik_pid=$!
session_track_pid "$zorvik_pid"
session_wait 30 tray_icon_window >/dev/null || { cat "$log" >&2; session_fail "the tray icon was never embedded"; }
zorvik_gone() { ! kill -0 "$zorvik_pid" 2>/dev/null; }

# The focused item as the panel last described it, after a key that changes nothing (Shift).
focus_now() {
  press Shift
  last_line key
}
focus_is() { [ "$(cut -f1,2 <<<"$(focus_now)")" = "$1"$'\t'"$2" ]; }
cafe_switch_says_on() {
  local focus
  focus=$(focus_now)
  [ "$(cut -f1,2,3 <<<"$focus")" = "CheckBox"$'\t'"$cafe_name"$'\t'"開啟" ] &&
    [[ ,$(cut -f5 <<<"$focus"), == *,checked,* && $(cut -f5 <<<"$focus") == *focused* ]]
}
# Cafe mode's state as `zorvik status --json` reports it from the running instance: "ACTIVE SECONDS STATUS".
cafe_status() {
  "$zorvik" status --json 2>>"$session_dir/status.log" |
    python3 -c 'import json, sys; c = json.load(sys.stdin)["cafe"]; print(int(c["active"]), c["remainingSeconds"], c["status"])'
}

echo "== open from the tray; the cafe controls by their accessible names"
open_panel
last_tree >"$artifacts/e2e-panel-cafe-accessible-tree.tsv"
switch=$(node CheckBox "$cafe_name")
[ -n "$switch" ] || { last_tree >&2; session_fail "no $cafe_name switch in the accessible tree"; }
inside_panel "$switch"
[[ $(cut -f5 <<<"$switch") == *unchecked* && $(cut -f3 <<<"$switch") == 關閉 ]] ||
  session_fail "$cafe_name is not off at the start: $switch"
for name in "$details_name" "$quit_name"; do
  [ -n "$(node Button "$name")" ] || { last_tree >&2; session_fail "no $name button in the accessible tree"; }
done

echo "== the cafe details by keyboard: $appearance_name set to 深色"
tab_to Button "$details_name"
press space
session_wait 10 focus_is Button "收合咖啡廳模式設定" ||
  session_fail "Space on $details_name did not open the details: $(last_line key)"
tab_to ComboBox "$appearance_name"
press space
[ "$(cut -f1 <<<"$(last_line key)")" = PopupMenu ] || session_fail "Space on $appearance_name opened no menu: $(last_line key)"
# The menu lists 維持目前設定, 淺色, 深色 and starts at the current choice, the first; Down stops at the last.
press Down
press Down
press Down
press space
[ "$(cut -f1,2 <<<"$(last_line key)")" = "ComboBox"$'\t'"$appearance_name" ] ||
  session_fail "choosing in the menu did not give the focus back to $appearance_name: $(last_line key)"
expect_desktop "$gnome_untouched" "the preset saved, nothing applied yet"

echo "== Tab to $cafe_name, Space starts cafe mode"
tab_to CheckBox "$cafe_name"
press space
expect_desktop "$gnome_cafe_on" "cafe mode on"
session_wait 10 cafe_switch_says_on || session_fail "the focused switch does not say cafe mode is on: $(last_line key)"
read -r active remaining status < <(cafe_status) || session_fail "zorvik status failed: $(cat "$session_dir/status.log")"
[[ $active == 1 && $remaining -gt 3500 && $remaining -le 3600 && $status == "$cafe_name — 剩餘 "* ]] ||
  session_fail "zorvik status does not count down an hour of cafe mode: $active $remaining $status"
echo "ok: zorvik status: $status"
# The picture shows the countdown once it has moved on a couple of seconds.
counted_down() {
  read -r active remaining status < <(cafe_status) && ((active == 1 && remaining <= 3597))
}
session_wait 15 counted_down || session_fail "cafe mode's countdown does not move: $active $remaining $status"
sleep 0.3
import -window root "$artifacts/e2e-panel-cafe.png"
echo "ok: screenshot at: $status"

echo "== Tab to $quit_name, Space quits and puts everything back"
tab_to Button "$quit_name"
xdotool key space
session_wait 20 zorvik_gone || session_fail "Space on $quit_name did not quit zorvik"
exit_status=0
wait "$zorvik_pid" || exit_status=$?
[ "$exit_status" -eq 0 ] || { cat "$log" >&2; session_fail "zorvik exited with status $exit_status"; }
expect_desktop "$gnome_untouched" "after quitting"
inhibitions=$(gdbus call --session -d org.gnome.SessionManager -o /org/gnome/SessionManager \
  -m org.freedesktop.DBus.Mock.GetInhibitions) || session_fail "the session manager mock did not answer"
[[ $inhibitions != *flags* ]] || session_fail "inhibitions left after quitting: $inhibitions"
# Sanitizer reports do not always change an exit status (UndefinedBehaviorSanitizer carries on).
! grep -E "runtime error:|ERROR: [A-Za-z]*Sanitizer" "$log" >/dev/null || session_fail "the sanitizers reported errors: see $log"

echo "PASS: cafe mode from the panel by keyboard, on and undone by $quit_name"
