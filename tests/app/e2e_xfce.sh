#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Zorvik in a real XFCE 4.18 desktop (xfce-session.sh: Xorg with the dummy driver, xfwm4,
# xfce4-panel, xfdesktop, xfsettingsd, xfce4-power-manager, xfconfd, PulseAudio), run as an
# ordinary user on X11. Checked from outside, in the desktop's own services and the X server: the cup
# is in xfce4-panel's status tray and the panel opened from it lies at the icon; 螢幕保持亮著 holds
# the X server's screen saver (XFCE has no org.freedesktop.ScreenSaver without a locker) and
# 背景工作不中斷 xfce4-power-manager (HasInhibit); cafe mode hides xfdesktop's icons, forces dark in
# xsettings from the default theme "Xfce", mutes and holds both; ending it, 結束 and kill -9 followed
# by the recovery prompt put everything back exactly. Screenshots of the desktop with the panel open,
# light and dark, are kept with the artifacts.
# Usage: e2e_xfce.sh ZORVIK_EXECUTABLE ARTIFACTS_DIR
set -euo pipefail

zorvik=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xfce-session.sh
source "$here/xfce-session.sh"
[ -x "$zorvik" ] || xfce_session_fail "no executable at $zorvik"
mkdir -p "$artifacts"

top=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-xfce.XXXXXX")
chmod 755 "$top"
zorvik_pid=""
finish() {
  [ -z "$zorvik_pid" ] || kill -9 "$zorvik_pid" 2>/dev/null || true
  xfce_session_stop
  [ -n "${ZORVIK_KEEP_SESSION:-}" ] || rm -rf "$top"
}
trap finish EXIT

xfce_session_start "$top/session"
d=$xfce_session_dir
# The build folder may be closed to other users: the user runs a copy of the program with its panel
# library beside it, where it looks for it.
mkdir "$top/bin"
cp "$zorvik" "$(dirname "$zorvik")/libzorvik-panel.so" "$here/lsan-qt.supp" "$top/bin/"
chmod 755 "$top/bin"
zorvik="$top/bin/$(basename "$zorvik")"

# The dark theme forcing dark goes to from "Xfce", which has no dark variant: Adwaita-dark where it
# is installed, else GTK 3's built-in HighContrastInverse.
dark_theme=HighContrastInverse
[ ! -d /usr/share/themes/Adwaita-dark/gtk-3.0 ] || dark_theme=Adwaita-dark

saver_probe=$(cat <<'PY'
import ctypes
x = ctypes.CDLL("libX11.so.6"); xss = ctypes.CDLL("libXss.so.1")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong), ("event_mask", ctypes.c_ulong)]
display = x.XOpenDisplay(None)
assert display, "cannot open the display"
info = Info()
xss.XScreenSaverQueryInfo(ctypes.c_void_p(display), ctypes.c_ulong(x.XDefaultRootWindow(display)), ctypes.byref(info))
print("on" if info.state == 1 else "off")
PY
)
# "suspended" when the screen saver stays off past its timeout, else "idle". The timeout is one
# second, set each time: the power manager sets its own from its settings.
saver_state() {
  as_user xset s 1 0
  as_user xset s reset
  sleep 1.4
  if [ "$(as_user /usr/bin/python3 -c "$saver_probe")" = off ]; then echo suspended; else echo idle; fi
}
xfconf_value() { as_user xfconf-query -c "$1" -p "$2" 2>/dev/null || echo absent; }
# Whether xfce4-power-manager holds an inhibition for Zorvik (besides the session's own).
has_inhibit() {
  local names
  names=$(xfce_power_inhibitors) || { echo "unknown"; return; }
  grep -qx "Zorvik Work Modes" <<<"$names" && echo true || echo false
}
# What the desktop shows, as one line: xfdesktop's icon style, the xsettings theme, mute, the power
# manager's inhibit and the X screen saver.
xfce_state() {
  echo "icons=$(xfconf_value xfce4-desktop /desktop-icons/style) theme=$(xfconf_value xsettings /Net/ThemeName)" \
    "$(as_user pactl get-sink-mute speakers | tr -d ' ') inhibit=$(has_inhibit) saver=$(saver_state)"
}
expect_state() {
  local deadline=$((SECONDS + 15)) state
  until state=$(xfce_state) && [ "$state" = "$1" ]; do
    ((SECONDS < deadline)) || xfce_session_fail "$2: expected [$1], found [$state]"
  done
  echo "ok: $2: $1"
}
untouched="icons=absent theme=Xfce Mute:no inhibit=false saver=idle"
cafe_on="icons=0 theme=$dark_theme Mute:yes inhibit=true saver=suspended"
expect_state "$untouched" "the desktop before Zorvik"
power_manager_owner() {
  as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.GetNameOwner \
    org.freedesktop.PowerManagement
}
power_manager=$(power_manager_owner)
as_user gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner \
  org.freedesktop.ScreenSaver | grep -q false || xfce_session_fail "this XFCE has a ScreenSaver service"

# The cafe preset a user would have saved: everything on, dark, 30 minutes.
preset='{"version":1,"preset":{"keepScreenOn":true,"keepWorking":true,"hideDesktop":true,"appearance":"dark","minutes":30,"automaticMute":true}}'
as_user mkdir -p "$d/config/zorvik"
as_user tee "$d/config/zorvik/com.zorvik.workmodes.json" >/dev/null <<JSON
{"format": "zorvik-defaults-1", "values": {"zorvik.cafePreset": {"type": "data", "value": "$(printf '%s' "$preset" | base64 -w0)"}}}
JSON

# The panel strip before the cup is in it, to find the cup by what changed.
tray_strip() { as_user import -window root -crop 1280x28+0+0 +repage "$d/runtime/$1.png"; }
tray_strip strip-before

# No leak check at exit here either: in this session LeakSanitizer's tracer crashed (signal 11) at
# Zorvik's quit in 2 of 4 runs, failing the run for nothing Zorvik did; e2e_panel, e2e_panel_cafe,
# e2e_tray, e2e_cafe and e2e_install check for leaks on X11.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$top/bin/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
run=0
start_zorvik() {
  run=$((run + 1))
  log="$artifacts/e2e-xfce-zorvik-$run.log"
  "${as_user_prefix[@]}" QT_QPA_PLATFORM=xcb ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" LSAN_OPTIONS="$LSAN_OPTIONS" \
    "$zorvik" >"$log" 2>&1 &
  zorvik_pid=$!
}
z() { as_user "$zorvik" "$@"; }
start_zorvik

# The cup is in the panel's tray: its item is registered with the tray's watcher, and it is drawn
# at the tray's end of the panel.
registered() {
  as_user gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -q "StatusNotifierItem"
}
deadline=$((SECONDS + 30))
until registered; do
  ((SECONDS < deadline)) || { cat "$log" >&2; xfce_session_fail "Zorvik's cup never reached the panel's tray"; }
  sleep 0.2
done
# The cup's box: where the panel strip changed.
cup=""
deadline=$((SECONDS + 15))
until [ -n "$cup" ]; do
  ((SECONDS < deadline)) || xfce_session_fail "the cup was never drawn in the panel"
  sleep 0.3
  tray_strip strip-after
  cup=$(as_user convert "$d/runtime/strip-before.png" "$d/runtime/strip-after.png" -compose difference \
    -composite -colorspace gray -threshold 8% -format "%@" info: 2>/dev/null | grep -v '^0x0' || true)
done
read -r cup_w cup_h cup_x cup_y < <(sed 's/[x+]/ /g' <<<"$cup")
cup_centre_x=$((cup_x + cup_w / 2)) cup_centre_y=$((cup_y + cup_h / 2))
((cup_x > 1000)) || xfce_session_fail "the cup ($cup) is not in the tray at the panel's right end"
echo "ok: the cup is in xfce4-panel's tray at ${cup_w}x$cup_h+$cup_x+$cup_y"

# The panel: Zorvik's visible window of the panel's width, as "x y w h".
panel_geometry() {
  local id
  for id in $(as_user xdotool search --onlyvisible --name '^Zorvik Work Modes$' 2>/dev/null); do
    as_user xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w == 356) { print x, y, w, h; found = 1 } } END { exit !found }' &&
      return 0
  done
  return 1
}
open_panel_at_cup() {
  as_user xdotool mousemove "$cup_centre_x" "$cup_centre_y" click 1
  local deadline=$((SECONDS + 20)) geometry
  until geometry=$(panel_geometry); do
    ((SECONDS < deadline)) || xfce_session_fail "the panel did not open from the cup"
    sleep 0.2
  done
  read -r px py pw ph <<<"$geometry"
  # Under the panel bar, and its horizontal extent reaching to the cup.
  ((py >= 28 && py <= 60 && px <= cup_centre_x + 16 && px + pw >= cup_centre_x - 16 && px + pw <= 1280)) ||
    xfce_session_fail "the panel at ${pw}x$ph+$px+$py is not next to the cup at $cup_centre_x,$cup_centre_y"
  echo "ok: the panel at ${pw}x$ph+$px+$py lies next to the cup at $cup_centre_x,$cup_centre_y"
  sleep 1
  as_user import -window root "$d/runtime/$1.png"
  cp "$d/runtime/$1.png" "$artifacts/$1.png"
  as_user xdotool key Escape
}
open_panel_at_cup e2e-xfce-panel-light

z screen on
expect_state "icons=absent theme=Xfce Mute:no inhibit=false saver=suspended" "螢幕保持亮著 holds the X screen saver"
z work on
expect_state "icons=absent theme=Xfce Mute:no inhibit=true saver=suspended" "背景工作不中斷 held by xfce4-power-manager"
z screen off
z work off
expect_state "$untouched" "keep-awake switches released"

z cafe 30
expect_state "$cafe_on" "cafe mode"
open_panel_at_cup e2e-xfce-panel-dark
z cafe off
expect_state "$untouched" "cafe mode ended"

z cafe 30
expect_state "$cafe_on" "cafe mode again"
z quit
wait "$zorvik_pid" || xfce_session_fail "Zorvik ended with status $?: $(tail -n 20 "$log")"
zorvik_pid=""
expect_state "$untouched" "Zorvik quit"

# A crash: what cafe mode changed stays, the holds end with the process.
start_zorvik
until registered; do sleep 0.2; done
z cafe 30
expect_state "$cafe_on" "cafe mode before the crash"
kill -9 "$zorvik_pid"
wait "$zorvik_pid" 2>/dev/null || true
zorvik_pid=""
expect_state "icons=0 theme=$dark_theme Mute:yes inhibit=false saver=idle" "after kill -9"

# The next start asks to put it back: a modal alert whose default button is 安全還原.
start_zorvik
alert=""
deadline=$((SECONDS + 30))
until [ -n "$alert" ]; do
  ((SECONDS < deadline)) || { cat "$log" >&2; xfce_session_fail "no recovery prompt after the crash"; }
  sleep 0.3
  for id in $(as_user xdotool search --onlyvisible --name '^Zorvik Work Modes$' 2>/dev/null); do
    as_user xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG && alert=$id
  done
done
as_user xdotool windowactivate --sync "$alert" key --clearmodifiers Return
# The journal keeps the style found (none): a new process puts exactly that back.
recovered="$untouched"
expect_state "$recovered" "the recovery prompt's 安全還原"
z status | grep -q "^Recovery:" && xfce_session_fail "the recovery is still pending: $(z status)"
z quit
wait "$zorvik_pid" || xfce_session_fail "Zorvik ended with status $?: $(tail -n 20 "$log")"
zorvik_pid=""
expect_state "$recovered" "Zorvik quit after the recovery"
[ "$(power_manager_owner)" = "$power_manager" ] || xfce_session_fail "xfce4-power-manager did not last the test"
echo "PASS: Zorvik in a real XFCE 4.18 desktop as an ordinary user: tray, keep-awake, cafe mode, quit and crash recovery"
