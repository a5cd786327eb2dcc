#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Zorvik end to end on a real X server with an XEmbed tray and mock keep-awake services:
# the icon gets embedded, a click opens the panel, its "螢幕保持亮著" switch takes and gives back an
# inhibition, and quitting (SIGTERM, then the 結束 button) releases what is held. Then without a
# tray: the panel comes up as a window; under a window manager, closing that window minimises it
# and keeps the hold, and SIGTERM still quits and releases. Last, the login race: a tray that starts
# after Zorvik, first an XEmbed one (trayer; SIGHUP quits), then a StatusNotifierItem watcher: the
# window goes away and the panel opens from the tray icon.
# Usage: e2e_tray.sh ZORVIK_EXECUTABLE ARTIFACTS_DIR
set -euo pipefail

zorvik=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
mocks="$here/../mocks"
reason="Zorvik Work Modes — Keep Screen On"

# shellcheck source=desktop-session.sh
source "$here/desktop-session.sh"
session_require_tools Xvfb trayer twm xdotool xwininfo xprop import dbus-daemon dbus-monitor gdbus
[ -x "$zorvik" ] || session_fail "no executable at $zorvik"
for template in "$mocks/portal_inhibit.py" "$mocks/screensaver.py" "$here/status_notifier_watcher.py"; do
  [ -f "$template" ] || session_fail "missing mock $template"
done
mkdir -p "$artifacts"
trap session_stop EXIT

session_start
session_start_mock "$mocks/portal_inhibit.py" org.freedesktop.portal.Desktop
session_start_mock "$mocks/screensaver.py" org.freedesktop.ScreenSaver

# Every inhibition both services hold right now, one "reason" per line.
inhibition_reasons() {
  {
    gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
      -m org.freedesktop.DBus.Mock.GetInhibitions
    gdbus call --session -d org.freedesktop.ScreenSaver -o /org/freedesktop/ScreenSaver \
      -m org.freedesktop.DBus.Mock.GetInhibitions
  } | grep -o "'reason': <'[^']*'>" | sed "s/'reason': <'\(.*\)'>/\1/" || true
}
holds_exactly_one() { [ "$(inhibition_reasons)" = "$reason" ]; }
holds_nothing() { [ -z "$(inhibition_reasons)" ]; }

# Layout offsets inside the panel (the panel keeps them fixed): the centre of the 螢幕保持亮著 switch
# (first of 快速切換, under the three work-mode rows), the left
# end of its track, and the 結束 button.
first_switch_x=276 first_switch_y=273
track_left_x=262
quit_x=330 quit_y=22
orange_light="217,79,28"

launch_zorvik() {
  # Full stacks (Qt's libraries have no frame pointers), so that the suppressions of Qt's own leaks
  # can name the Qt function.
  ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    LSAN_OPTIONS="suppressions=$here/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$zorvik" >"$1" 2>&1 &
  zorvik_pid=$!
  session_track_pid "$zorvik_pid"
}

start_zorvik() {
  launch_zorvik "$1"
  session_wait 30 tray_icon_window >/dev/null || { cat "$1" >&2; session_fail "the tray icon was never embedded"; }
  echo "tray icon embedded: $(tray_icon_window)"
}

find_panel() {
  session_wait 30 panel_window >/dev/null || session_fail "no panel window"
  read -r panel_id panel_x panel_y panel_w panel_h < <(panel_window)
  echo "panel window $panel_id at $panel_x,$panel_y size ${panel_w}x$panel_h"
  session_wait 15 panel_drawn || session_fail "the panel was never drawn (pixel: $(window_pixel "$panel_id" 3 3))"
}

panel_drawn() { [ "$(window_pixel "$panel_id" 3 3)" = 245,241,232 ]; }
zorvik_gone() { ! kill -0 "$zorvik_pid" 2>/dev/null; }

open_panel() {
  local icon_x icon_y
  read -r icon_x icon_y < <(window_centre "$(tray_icon_window)")
  xdotool mousemove "$icon_x" "$icon_y" click 1
  find_panel
  # Under the icon (the tray is 24 high, at the top right), inside the screen.
  ((panel_y >= 24 && panel_y < 40 && panel_x + panel_w <= 1280 && panel_x + panel_w > icon_x)) ||
    session_fail "panel at $panel_x,$panel_y is not under the tray icon at $icon_x,$icon_y"
}

click_panel() {
  xdotool mousemove "$((panel_x + $1))" "$((panel_y + $2))" click 1
}

switch_shows_on() { [ "$(window_pixel "$panel_id" "$track_left_x" "$first_switch_y")" = "$orange_light" ]; }
switch_shows_off() { ! switch_shows_on; }

# Records the explicit releases (portal request Close, ScreenSaver UnInhibit) until stopped.
start_release_monitor() {
  dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.Request',member='Close'" \
    "type='method_call',interface='org.freedesktop.ScreenSaver',member='UnInhibit'" >"$1" 2>&1 &
  session_track_pid $!
  monitor_pid=$!
  sleep 0.5
}

wait_for_exit() {
  local status=0
  session_wait 20 zorvik_gone || session_fail "zorvik did not quit"
  wait "$zorvik_pid" || status=$?
  # LeakSanitizer's own tracer now and then crashes (signal 11) while it stops the threads at exit;
  # that run has no leak verdict, which is said, but it is not a fault of Zorvik's. A leak report
  # or any other status fails.
  if [ "$status" -ne 0 ] && grep -q "^Tracer caught signal 11" "$1" &&
    grep -q "LeakSanitizer has encountered a fatal error" "$1" && ! grep -q "detected memory leaks" "$1"; then
    echo "note: LeakSanitizer's tracer crashed at exit ($1); this run has no leak check"
    return 0
  fi
  [ "$status" -eq 0 ] || { cat "$1" >&2; session_fail "zorvik exited with status $status"; }
}

echo "== run 1: switch on, off, on; quit with SIGTERM"
start_zorvik "$artifacts/e2e-zorvik-1.log"
open_panel
import -window root "$artifacts/e2e-panel.png"
holds_nothing || session_fail "something was held before any switch: $(inhibition_reasons)"

click_panel "$first_switch_x" "$first_switch_y"
session_wait 10 holds_exactly_one || session_fail "expected one inhibition \"$reason\", found: $(inhibition_reasons)"
session_wait 10 switch_shows_on || session_fail "the switch does not show on"
import -window root "$artifacts/e2e-panel-on.png"

click_panel "$first_switch_x" "$first_switch_y"
session_wait 10 holds_nothing || session_fail "the inhibition stayed after switching off: $(inhibition_reasons)"
session_wait 10 switch_shows_off || session_fail "the switch still shows on"

click_panel "$first_switch_x" "$first_switch_y"
session_wait 10 holds_exactly_one || session_fail "expected one inhibition again, found: $(inhibition_reasons)"

start_release_monitor "$session_dir/release-1.log"
kill -TERM "$zorvik_pid"
wait_for_exit "$artifacts/e2e-zorvik-1.log"
kill "$monitor_pid"
grep -qE 'member=(Close|UnInhibit)' "$session_dir/release-1.log" ||
  session_fail "zorvik quit on SIGTERM without releasing its inhibition"
holds_nothing || session_fail "still held after quitting: $(inhibition_reasons)"

echo "== run 2: unreadable preferences; switch on; quit with the 結束 button"
mkdir -p "$XDG_CONFIG_HOME/zorvik"
echo "{ not json" >"$XDG_CONFIG_HOME/zorvik/com.zorvik.workmodes.json"
start_zorvik "$artifacts/e2e-zorvik-2.log"
grep -q "^Zorvik preferences: " "$artifacts/e2e-zorvik-2.log" ||
  session_fail "the unreadable preferences file was not logged"
rm "$XDG_CONFIG_HOME/zorvik/com.zorvik.workmodes.json"
open_panel
click_panel "$first_switch_x" "$first_switch_y"
session_wait 10 holds_exactly_one || session_fail "expected one inhibition, found: $(inhibition_reasons)"
start_release_monitor "$session_dir/release-2.log"
click_panel "$quit_x" "$quit_y"
wait_for_exit "$artifacts/e2e-zorvik-2.log"
kill "$monitor_pid"
grep -qE 'member=(Close|UnInhibit)' "$session_dir/release-2.log" ||
  session_fail "the 結束 button quit without releasing the inhibition"
holds_nothing || session_fail "still held after quitting: $(inhibition_reasons)"

# Quits zorvik with signal $1 and checks that the hold was released explicitly on the way out.
quit_with_signal_and_check_release() {
  local signal=$1 log=$2 monitor_log=$3
  start_release_monitor "$monitor_log"
  kill "-$signal" "$zorvik_pid"
  wait_for_exit "$log"
  kill "$monitor_pid"
  grep -qE 'member=(Close|UnInhibit)' "$monitor_log" ||
    session_fail "zorvik quit on SIG$signal without releasing its inhibition"
  holds_nothing || session_fail "still held after quitting: $(inhibition_reasons)"
}

echo "== run 3: no tray; the panel is a window; closing it minimises and keeps the hold; SIGTERM quits"
session_stop_tray
session_start_wm
launch_zorvik "$artifacts/e2e-zorvik-3.log"
find_panel
grep -q "Zorvik tray: no system tray available; showing the panel as a window" "$artifacts/e2e-zorvik-3.log" ||
  session_fail "no log line saying why the panel is a window"
session_wait 10 window_framed "$panel_id" || session_fail "twm did not frame the window"
read -r panel_id panel_x panel_y panel_w panel_h < <(panel_window)
import -window root "$artifacts/e2e-window.png"
click_panel "$first_switch_x" "$first_switch_y"
session_wait 10 holds_exactly_one || session_fail "expected one inhibition, found: $(inhibition_reasons)"
/usr/bin/python3 "$here/wm-close.py" "$panel_id"
window_iconic() { [ "$(window_wm_state "$panel_id")" = Iconic ]; }
session_wait 10 window_iconic || session_fail "closing the window did not minimise it (state: $(window_wm_state "$panel_id"))"
! zorvik_gone || { cat "$artifacts/e2e-zorvik-3.log" >&2; session_fail "closing the window ended zorvik"; }
holds_exactly_one || session_fail "closing the window dropped the hold: $(inhibition_reasons)"
import -window root "$artifacts/e2e-window-minimised.png"
# A minimised window, which refuses to close, must not stand in the way of quitting.
quit_with_signal_and_check_release TERM "$artifacts/e2e-zorvik-3.log" "$session_dir/release-3.log"
session_stop_wm

echo "== run 4: an XEmbed tray that starts after zorvik takes the panel in; SIGHUP quits"
launch_zorvik "$artifacts/e2e-zorvik-4.log"
find_panel
session_start_tray
session_wait 30 tray_icon_window >/dev/null || session_fail "the icon was not embedded in the tray that came later"
panel_gone() { ! panel_window >/dev/null; }
session_wait 10 panel_gone || session_fail "the window stayed after the tray appeared"
grep -q "Zorvik tray: a system tray appeared; the panel moved into it" "$artifacts/e2e-zorvik-4.log" ||
  session_fail "no log line about the tray that appeared"
open_panel
[ "$(xwininfo -id "$panel_id" -tree | grep -c 'Parent window id: .*(the root window)')" = 1 ] ||
  session_fail "the panel is not a top-level window"
click_panel "$first_switch_x" "$first_switch_y"
session_wait 10 holds_exactly_one || session_fail "expected one inhibition, found: $(inhibition_reasons)"
import -window root "$artifacts/e2e-late-tray.png"
quit_with_signal_and_check_release HUP "$artifacts/e2e-zorvik-4.log" "$session_dir/release-4.log"

echo "== run 5: a StatusNotifierItem tray that starts after zorvik takes the panel in"
session_stop_tray
launch_zorvik "$artifacts/e2e-zorvik-5.log"
find_panel
session_start_mock "$here/status_notifier_watcher.py" org.kde.StatusNotifierWatcher
registered_item() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    sed -n "s/^(<\['\([^']*\)'.*/\1/p" | grep .
}
session_wait 30 registered_item >/dev/null || {
  cat "$artifacts/e2e-zorvik-5.log" >&2
  session_fail "zorvik registered no StatusNotifierItem with the watcher that came later"
}
session_wait 10 panel_gone || session_fail "the window stayed after the StatusNotifierItem tray appeared"
item=$(registered_item)
echo "status notifier item: $item"
# A click on the item in the tray: the host calls Activate; the panel opens at the pointer.
xdotool mousemove 900 30
gdbus call --session -d "$item" -o /StatusNotifierItem -m org.kde.StatusNotifierItem.Activate 900 30 >/dev/null
find_panel
((panel_y >= 30 && panel_y < 50 && panel_x <= 900 && panel_x + panel_w >= 900)) ||
  session_fail "panel at $panel_x,$panel_y is not at the pointer (900,30)"
click_panel "$first_switch_x" "$first_switch_y"
session_wait 10 holds_exactly_one || session_fail "expected one inhibition, found: $(inhibition_reasons)"
quit_with_signal_and_check_release TERM "$artifacts/e2e-zorvik-5.log" "$session_dir/release-5.log"

echo "PASS: tray icon, panel, keep-screen-on switch, quitting by SIGTERM, SIGHUP and 結束, the window without a tray that minimises, and trays that come later"
