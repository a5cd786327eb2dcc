#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Zorvik in a real GNOME 43 session (gnome-session.sh: GNOME Shell headless on Wayland with its
# settings daemons, the desktop-icons and AppIndicator extensions, PulseAudio), run as an ordinary
# user as a Wayland client. Checked from outside, in the desktop's own services: the cup is in GNOME's
# tray (the AppIndicator extension's StatusNotifierWatcher) with its menu (DBusMenu) following the
# switches and cafe mode, the keep-awake switches hold in
# gnome-session (IsInhibited), cafe mode disables the real desktop-icons extension, forces dark,
# mutes and inhibits, and ending it and quitting put everything back. The panel opens in the tray's
# corner and follows the user's light or dark style; a screenshot of each is kept with the artifacts.
# Killed during cafe mode, Zorvik leaves the holds behind it and the next start's recovery prompt
# (answered by the scripted Zorvik) puts the extension, the style and the sound back.
# Usage: e2e_gnome.sh ZORVIK_EXECUTABLE ZORVIK_SCRIPTED ARTIFACTS_DIR
set -euo pipefail

zorvik=$1
scripted=$2
artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=gnome-session.sh
source "$here/gnome-session.sh"
[ -x "$zorvik" ] || gnome_session_fail "no executable at $zorvik"
[ -x "$scripted" ] || gnome_session_fail "no executable at $scripted"
command -v convert >/dev/null 2>&1 || gnome_session_fail "missing tool: convert (scripts/bootstrap installs imagemagick)"
mkdir -p "$artifacts"

top=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-gnome.XXXXXX")
chmod 755 "$top"
zorvik_pid=""
finish() {
  [ -z "$zorvik_pid" ] || kill -9 "$zorvik_pid" 2>/dev/null || true
  gnome_session_stop
  [ -n "${ZORVIK_KEEP_SESSION:-}" ] || rm -rf "$top"
}
trap finish EXIT

gnome_session_start "$top/session"
d=$gnome_session_dir
# The build folder may be closed to other users (a checkout under a private temporary folder): the
# user runs a copy of the program with its panel library beside it, where it looks for it.
mkdir "$top/bin"
cp "$zorvik" "$(dirname "$zorvik")/libzorvik-panel.so" "$scripted" "$top/bin/"
chmod 755 "$top/bin"
zorvik="$top/bin/$(basename "$zorvik")"
scripted="$top/bin/$(basename "$scripted")"
untouched="icons=1.0 scheme='default' theme='Adwaita' Mute:no idle=false suspend=false"
# Dark for GTK 3 programs too: Adwaita-dark (gnome-themes-extra, which GNOME installs).
cafe_on="icons=2.0 scheme='prefer-dark' theme='Adwaita-dark' Mute:yes idle=true suspend=true"
state_is() { [ "$(gnome_state)" = "$1" ]; }
expect_state() {
  local deadline=$((SECONDS + 15))
  until state_is "$1"; do
    ((SECONDS < deadline)) || gnome_session_fail "$2: expected [$1], found [$(gnome_state)]"
    sleep 0.1
  done
  echo "ok: $2: $1"
}
expect_state "$untouched" "the session before Zorvik"

# The cafe preset a user would have saved: everything on, dark, 30 minutes.
preset='{"version":1,"preset":{"keepScreenOn":true,"keepWorking":true,"hideDesktop":true,"appearance":"dark","minutes":30,"automaticMute":true}}'
as_user mkdir -p "$d/config/zorvik"
as_user tee "$d/config/zorvik/com.zorvik.workmodes.json" >/dev/null <<JSON
{"format": "zorvik-defaults-1", "values": {"zorvik.cafePreset": {"type": "data", "value": "$(printf '%s' "$preset" | base64 -w0)"}}}
JSON

log="$artifacts/e2e-gnome-zorvik.log"
# No leak check at exit here: LeakSanitizer's tracer now and then crashed (signal 11) while a Wayland
# client ended, failing the run for nothing Zorvik did; the X11 end-to-end tests check for leaks.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
z() { as_user "$zorvik" "$@"; }

# The cup is in GNOME's tray: Zorvik's item is registered with the extension's watcher.
registered() {
  as_user gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -q "StatusNotifierItem"
}
# start_zorvik LOG: Zorvik as the user starts it, once its cup is in the tray.
start_zorvik() {
  "${as_user_prefix[@]}" QT_QPA_PLATFORM=wayland ASAN_OPTIONS="$ASAN_OPTIONS" LSAN_OPTIONS="$LSAN_OPTIONS" \
    "$zorvik" >"$1" 2>&1 &
  zorvik_pid=$!
  local deadline=$((SECONDS + 60))
  until registered; do
    ((SECONDS < deadline)) || { cat "$1" >&2; gnome_session_fail "Zorvik's cup never reached GNOME's tray"; }
    sleep 0.2
  done
  echo "ok: the cup is in GNOME's tray"
}
start_zorvik "$log"

# The cup's own menu as GNOME's AppIndicator reads it: the item's Menu object through
# com.canonical.dbusmenu, one "label toggle-state" line per item (toggle-state - where there is none).
tray_menu() {
  local item service path menu entry label state
  item=$(as_user gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -o "'[^']*StatusNotifierItem'" | head -n 1 | tr -d "'")
  # "NAME/PATH", or "NAME@/PATH" as GNOME's watcher lists them.
  service=${item%%/*}
  service=${service%@}
  path=/${item#*/}
  menu=$(as_user gdbus call --session -d "$service" -o "$path" -m org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierItem Menu | grep -o "objectpath '[^']*'" | cut -d"'" -f2)
  as_user gdbus call --session -d "$service" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 "[]" |
    grep -o "([0-9]*, {[^}]*}" | while read -r entry; do
      label=$(sed -n "s/.*'label': <'\([^']*\)'>.*/\1/p" <<<"$entry")
      [ -n "$label" ] || continue
      state=$(sed -n "s/.*'toggle-state': <\([0-9-]*\)>.*/\1/p" <<<"$entry")
      echo "$label ${state:--}"
    done
}
# menu_expected SCREEN WORKING DESKTOP CAFE: the items in order, the switches' toggle states, the
# cafe item's label; the privacy break's item has whatever title the panel's button has.
menu_expected() {
  local pattern="^開啟控制面板 -\|螢幕保持亮著 $1\|背景工作不中斷 $2\|隱藏桌面圖示 $3\|$4 -\|[^|]+ -\|結束 Zorvik -\$"
  [[ "$(tray_menu | paste -sd'|')" =~ $pattern ]]
}
expect_menu() {
  local deadline=$((SECONDS + 15))
  until menu_expected "$@"; do
    ((SECONDS < deadline)) || gnome_session_fail "the tray menu is not [$*]: $(tray_menu | paste -sd'|')"
    sleep 0.2
  done
  echo "ok: the tray menu: $(tray_menu | paste -sd'|')"
}
expect_menu 0 0 0 開始咖啡廳模式

z screen on
z work on
expect_state "icons=1.0 scheme='default' theme='Adwaita' Mute:no idle=true suspend=true" "keep-awake switches held by gnome-session"
expect_menu 1 1 0 開始咖啡廳模式
z screen off
z work off
expect_state "$untouched" "keep-awake switches released"

# The panel opened by a second start lies in the tray's corner, under the top bar at the right: a
# Wayland client cannot place a window, so the panel is drawn there in a transparent window that
# GNOME maximises over the work area (1280x800 less the 32-pixel top bar).
open_panel() {
  z panel
  local deadline=$((SECONDS + 30))
  until gnome_windows | grep -q "^0,32,1280,768 Zorvik"; do
    ((SECONDS < deadline)) || gnome_session_fail "the panel never covered the work area: $(gnome_windows)"
    sleep 0.2
  done
  gnome_windows | sed 's/^/window: /'
}
open_panel
# pixel FILE X Y: the colour at X,Y as "R G B", 0-255.
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}
# lightness R G B: the mean of the channels.
lightness() { echo $(( ($1 + $2 + $3) / 3 )); }
# expect_panel SCHEME FILE: the panel's background at its top corners (4 pixels in from the work
# area's right edge and top) is light or dark, and the screen's left half is not the panel's.
expect_panel() {
  local scheme=$1 file=$2 x y corner left
  gnome_screenshot "$d/runtime/panel-$scheme.png"
  cp "$d/runtime/panel-$scheme.png" "$file"
  for x in 922 1273; do
    corner=$(lightness $(pixel "$file" $x 38))
    if [ "$scheme" = light ]; then
      ((corner > 200)) || gnome_session_fail "the light panel is not light at $x,38 ($(pixel "$file" $x 38)): $file"
    else
      ((corner < 80)) || gnome_session_fail "the dark panel is not dark at $x,38 ($(pixel "$file" $x 38)): $file"
    fi
  done
  for y in 38 300; do
    left=$(pixel "$file" 100 $y)
    [ "$left" != "$(pixel "$file" 922 38)" ] || gnome_session_fail "the panel reaches the left of the screen at 100,$y: $file"
  done
  echo "ok: the $scheme panel in the top right corner: $file"
}
# expect_panel_soon SCHEME FILE: expect_panel within 30 seconds: the window is listed before its
# first frame, which takes a while on a loaded machine (the suite runs two tests at once).
expect_panel_soon() {
  local deadline=$((SECONDS + 30))
  until (expect_panel "$@") 2>/dev/null; do
    ((SECONDS < deadline)) || expect_panel "$@"
    sleep 0.5
  done
}
# The user's own choice of style, not Zorvik's: light, then dark while the panel is open.
expect_panel_soon light "$artifacts/e2e-gnome-panel-light.png"
# Only the panel takes input: GNOME Shell's own pick of what is under the pointer finds Zorvik's
# window on the panel, and what lies below it (the desktop) beside the panel.
# shellcheck disable=SC2016 # JavaScript for GNOME Shell
picks=$(as_user gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval '
  const Clutter = imports.gi.Clutter;
  const zorvik = global.get_window_actors().find(a => a.meta_window.get_title().startsWith("Zorvik"));
  const at = (x, y) => zorvik.contains(global.stage.get_actor_at_pos(Clutter.PickMode.REACTIVE, x, y));
  [at(1100, 100), at(100, 400), at(640, 700), at(900, 100)].join(" ")')
[[ $picks == "(true, '\"true false false false\"')" ]] ||
  gnome_session_fail "the panel's window takes input where it shows nothing: $picks (panel, left, bottom, beside)"
echo "ok: only the panel takes input; the rest of its window lets clicks through"
as_user gsettings set org.gnome.desktop.interface color-scheme prefer-dark
expect_panel_soon dark "$artifacts/e2e-gnome-panel-dark.png"
as_user gsettings set org.gnome.desktop.interface color-scheme default
expect_state "$untouched" "the user's style back to the default"

z cafe 30
expect_state "$cafe_on" "cafe mode"
expect_menu 0 0 1 結束咖啡廳模式
z cafe off
expect_state "$untouched" "cafe mode ended"

z cafe 30
expect_state "$cafe_on" "cafe mode again"
z quit
wait "$zorvik_pid" || gnome_session_fail "Zorvik ended with status $?: $(tail -n 20 "$log")"
zorvik_pid=""
expect_state "$untouched" "Zorvik quit"

# Killed during cafe mode: the holds leave with the process; the extension, the style and the mute
# stay until the next start's recovery prompt, accepted, puts them back.
start_zorvik "$log"
z cafe 30
expect_state "$cafe_on" "cafe mode before kill -9"
victim=$(pgrep -P "$zorvik_pid" || echo "$zorvik_pid")
kill -KILL "$victim"
{ wait "$zorvik_pid"; } 2>/dev/null || true
zorvik_pid=""
expect_state "${cafe_on/idle=true suspend=true/idle=false suspend=false}" "after kill -9"
coproc recovering { "${as_user_prefix[@]}" "$scripted" --recovery-answer=restore 2>>"$log"; }
transcript=""
until [[ $transcript == *"ready "* ]]; do
  IFS= read -r -t 30 line <&"${recovering[0]}" || gnome_session_fail "the recovering Zorvik said: $transcript"
  transcript+="$line"$'\n'
done
echo "quit" >&"${recovering[1]}"
# shellcheck disable=SC2154 # set by coproc
wait "$recovering_PID" || gnome_session_fail "the recovering Zorvik ended with status $?: $transcript"
printf '%s' "$transcript" | sed 's/^/recovery: /'
[[ $transcript == *"alert 上次的設定可能尚未還原 |"*"-> 0"* ]] || gnome_session_fail "no recovery prompt was accepted"
[[ $transcript == *"ready pending=0"* ]] || gnome_session_fail "the recovery left something behind"
expect_state "$untouched" "recovered after kill -9"

# A desktop that is already dark when Zorvik starts (at login): what Zorvik reads at its start
# counts, no change follows.
as_user gsettings set org.gnome.desktop.interface color-scheme prefer-dark
start_zorvik "$artifacts/e2e-gnome-zorvik-dark.log"
open_panel
expect_panel_soon dark "$top/panel-dark-at-start.png"
z quit
wait "$zorvik_pid" || gnome_session_fail "Zorvik ended with status $?"
zorvik_pid=""
echo "PASS: Zorvik in a real GNOME session on Wayland as an ordinary user: tray and its menu, the panel in the tray's corner in light and dark, keep-awake, cafe mode and quit"
