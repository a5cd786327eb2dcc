#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Zorvik in a real KDE Plasma 5.27 session (kde-session.sh: KWin on Wayland in its virtual mode,
# plasmashell with its system tray, kded5, PowerDevil, PulseAudio), run as an ordinary user as a
# Wayland client. Checked from outside, in KDE's own services: the cup is registered with the
# StatusNotifierWatcher plasmashell's tray hosts, the keep-awake switches hold in PowerDevil
# (PolicyAgent's screen inhibition, HasInhibit), cafe mode forces Plasma's dark colour scheme (which
# plasmashell's panel really shows), hides the Folder View desktop's icons and mutes, ending it and
# quitting put everything back, also a filter of the user's own on the desktop. After
# kill -9 during cafe mode, the next start's recovery prompt (answered by the scripted Zorvik, which
# shows no dialog) puts the icons, the scheme and the mute back; a scheme the user picks during cafe
# mode stays. The panel opens in the corner of Plasma's tray. Screenshots of the desktop with the panel
# open, light and dark, are kept with the artifacts.
# Usage: e2e_kde.sh ZORVIK_EXECUTABLE ZORVIK_SCRIPTED ARTIFACTS_DIR
set -euo pipefail

zorvik=$1
scripted=$2
artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=kde-session.sh
source "$here/kde-session.sh"
[ -x "$zorvik" ] || kde_session_fail "no executable at $zorvik"
[ -x "$scripted" ] || kde_session_fail "no executable at $scripted"
mkdir -p "$artifacts"

top=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-kde.XXXXXX")
chmod 755 "$top"
zorvik_pid=""
finish() {
  [ -z "$zorvik_pid" ] || kill -9 "$zorvik_pid" 2>/dev/null || true
  kde_session_stop
  [ -n "${ZORVIK_KEEP_SESSION:-}" ] || rm -rf "$top"
}
trap finish EXIT

kde_session_start "$top/session"
d=$kde_session_dir
# The build folder may be closed to other users (a checkout under a private temporary folder): the
# user runs a copy of the program with its panel library beside it, where it looks for it.
mkdir "$top/bin"
cp "$zorvik" "$(dirname "$zorvik")/libzorvik-panel.so" "$scripted" "$top/bin/"
chmod 755 "$top/bin"
zorvik="$top/bin/$(basename "$zorvik")"
scripted="$top/bin/$(basename "$scripted")"
untouched="icons=0/*; scheme=BreezeLight window=239,240,241 portal=2 Mute:no screen=false suspend=false"
cafe_on="icons=1//; scheme=BreezeDark window=42,46,50 portal=1 Mute:yes screen=true suspend=true"
# Cafe mode's look and sound, where the holds were checked before: PowerDevil counts an inhibition
# only after it has lasted five seconds, which need not be waited for again.
cafe_look="icons=1//; scheme=BreezeDark window=42,46,50 portal=1 Mute:yes screen=* suspend=*"
# expect_state STATE WHAT: waits until the state matches STATE (a pattern).
expect_state() {
  local deadline=$((SECONDS + 15))
  # shellcheck disable=SC2053 # a pattern
  until [[ $(kde_state) == $1 ]]; do
    ((SECONDS < deadline)) || kde_session_fail "$2: expected [$1], found [$(kde_state)]"
    sleep 0.2
  done
  echo "ok (${SECONDS}s): $2: $(kde_state)"
}
expect_state "$untouched" "the session before Zorvik"

log="$artifacts/e2e-kde-zorvik.log"
: >"$log"
# No leak check at exit, as in the GNOME session: LeakSanitizer's tracer now and then crashes while
# a Wayland client ends; the X11 end-to-end tests check for leaks.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The status lines are read in English, as a user with an English desktop gets them.
z() { as_user env LANG=en_US.UTF-8 "$zorvik" "$@"; }
# The cup is in Plasma's tray: Zorvik's item is registered with the watcher plasmashell hosts.
registered() {
  as_user gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -q "StatusNotifierItem"
}
start_zorvik() {
  "${as_user_prefix[@]}" ASAN_OPTIONS="$ASAN_OPTIONS" LSAN_OPTIONS="$LSAN_OPTIONS" "$zorvik" >>"$log" 2>&1 &
  zorvik_pid=$!
  local deadline=$((SECONDS + 60))
  until registered; do
    ((SECONDS < deadline)) || { cat "$log" >&2; kde_session_fail "Zorvik's cup never reached Plasma's tray"; }
    sleep 0.2
  done
  echo "ok: the cup is in Plasma's tray"
}
# Opens the panel; it is up once KWin shows a window of Zorvik's.
open_panel() {
  z panel
  local deadline=$((SECONDS + 30))
  until kde_windows | grep -q "Zorvik"; do
    ((SECONDS < deadline)) || kde_session_fail "the panel never showed: $(kde_windows)"
    sleep 0.2
  done
}
quit_zorvik() {
  z quit
  wait "$zorvik_pid" || kde_session_fail "Zorvik ended with status $?: $(tail -n 20 "$log")"
  zorvik_pid=""
}

# First as a new user has it, with the preset Zorvik comes with.
start_zorvik
z work on
expect_state "${untouched/suspend=false/suspend=true}" "keep working held by PowerDevil"
z screen on
expect_state "${untouched/screen=false suspend=false/screen=true suspend=true}" "keep the screen on held by PowerDevil"
z screen off
z work off
expect_state "$untouched" "keep-awake switches released"

# The panel, light as the desktop is, in the corner of Plasma's tray (bottom right). On Wayland it is
# drawn in a window over the whole work area, so where it lies is read from the screen: what changed
# when it opened.
kde_screenshot "$d/runtime/no-panel.png"
open_panel
sleep 1
kde_screenshot "$d/runtime/panel-light.png"
cp "$d/runtime/panel-light.png" "$artifacts/e2e-kde-panel-light.png"
# changed_in GEOMETRY: how many pixels of that part of the screen the panel changed.
changed_in() {
  compare -metric AE -fuzz 2% "$d/runtime/no-panel.png[$1]" "$d/runtime/panel-light.png[$1]" null: 2>&1 || true
}
# The right half above Plasma's panel, and the left half above it (Plasma's panel lists the window).
near=$(changed_in 640x750+640+0)
far=$(changed_in 640x750+0+0)
((near > 20000 && far < 500)) ||
  kde_session_fail "the panel is not in the tray's corner: $near pixels changed there, $far elsewhere"
# The panel is light: its middle, about 170 pixels from the right and 250 from the bottom edge.
brightness=$(kde_brightness "$d/runtime/panel-light.png" 1110 550)
((brightness > 150)) || kde_session_fail "Zorvik's panel is not light on a light desktop (brightness $brightness)"
echo "ok: the panel lies in the tray's corner ($near pixels changed there, $far elsewhere) and is light" \
  "(brightness $brightness); screenshot $artifacts/e2e-kde-panel-light.png"

# The icons by hand, and presentation mode, which hides them too.
kde_screenshot "$d/runtime/icons-shown.png"
z desktop hide
expect_state "${untouched/icons=0\/\*;/icons=1\/\/;}" "desktop icons hidden"
sleep 1
kde_screenshot "$d/runtime/icons-hidden.png"
# The two icons (notes.txt and report.pdf) in the top left corner are gone from the screen.
gone=$(compare -metric AE -fuzz 2% "$d/runtime/icons-shown.png[220x100+0+0]" \
  "$d/runtime/icons-hidden.png[220x100+0+0]" null: 2>&1 || true)
((gone > 3000)) || kde_session_fail "the desktop still shows its icons ($gone pixels changed where they were)"
echo "ok: the desktop shows no icon ($gone pixels changed where they were)"
z desktop show
expect_state "$untouched" "desktop icons shown again"
z present on
presenting="${untouched/icons=0\/\*;/icons=1\/\/;}"
expect_state "${presenting/screen=false/screen=*}" "presentation mode"
z present off
expect_state "$untouched" "presentation mode ended"
quit_zorvik
expect_state "$untouched" "Zorvik quit"

# Then with a cafe preset that forces dark.
preset='{"version":1,"preset":{"keepScreenOn":true,"keepWorking":true,"hideDesktop":true,"appearance":"dark","minutes":30,"automaticMute":true}}'
as_user mkdir -p "$d/config/zorvik"
as_user tee "$d/config/zorvik/com.zorvik.workmodes.json" >/dev/null <<JSON
{"format": "zorvik-defaults-1", "values": {"zorvik.cafePreset": {"type": "data", "value": "$(printf '%s' "$preset" | base64 -w0)"}}}
JSON
start_zorvik
z cafe 30
expect_state "$cafe_on" "cafe mode"
open_panel
kde_windows | sed 's/^/window: /'
sleep 1
kde_screenshot "$d/runtime/panel.png"
cp "$d/runtime/panel.png" "$artifacts/e2e-kde-panel-dark.png"
echo "ok: screenshot $artifacts/e2e-kde-panel-dark.png"
# Plasma's panel along the bottom edge really turned dark.
brightness=$(kde_brightness "$d/runtime/panel.png" 1270 795)
((brightness < 80)) || kde_session_fail "Plasma's panel is not dark under cafe mode (brightness $brightness)"
echo "ok: Plasma's panel is dark (brightness $brightness)"
# Zorvik's panel follows the appearance Plasma hands applications through the portal.
brightness=$(kde_brightness "$d/runtime/panel.png" 1110 550)
((brightness < 80)) || kde_session_fail "Zorvik's panel is not dark under cafe mode (brightness $brightness)"
echo "ok: Zorvik's panel is dark (brightness $brightness)"

z cafe off
expect_state "$untouched" "cafe mode ended"

# A user with a colour scheme and a desktop filter of their own gets exactly those back.
as_user plasma-apply-colorscheme BreezeClassic >/dev/null
as_user gdbus call --session -d org.kde.plasmashell -o /PlasmaShell -m org.kde.PlasmaShell.evaluateScript \
  'desktops().forEach(function (d) { d.currentConfigGroup = ["General"]; d.writeConfig("filterMode", 2);
     d.writeConfig("filterPattern", "*.pdf"); d.reloadConfig(); })' >/dev/null
classic="${untouched/scheme=BreezeLight/scheme=BreezeClassic}"
classic="${classic/icons=0\/\*;/icons=2/*.pdf;}"
expect_state "$classic" "the user's own scheme and filter"
z cafe 30
expect_state "$cafe_look" "cafe mode again"
quit_zorvik
expect_state "$classic" "Zorvik quit"
kde_screenshot "$d/runtime/after.png"
brightness=$(kde_brightness "$d/runtime/after.png" 1270 795)
((brightness > 150)) || kde_session_fail "Plasma's panel stayed dark after Zorvik quit (brightness $brightness)"
echo "ok: Plasma's panel is light again (brightness $brightness)"

# Killed during cafe mode: the holds leave with the process, the scheme and the mute stay, and the
# next start's recovery prompt, accepted, puts them back.
start_zorvik
z cafe 30
expect_state "$cafe_on" "cafe mode before kill -9"
# As root, $zorvik_pid is nsenter's, which waits for Zorvik, its child.
victim=$(pgrep -P "$zorvik_pid" || echo "$zorvik_pid")
kill -KILL "$victim"
{ wait "$zorvik_pid"; } 2>/dev/null || true
zorvik_pid=""
expect_state "${cafe_on/screen=true suspend=true/screen=false suspend=false}" "after kill -9"
coproc recovering { as_user "$scripted" --recovery-answer=restore 2>>"$log"; }
transcript=""
until [[ $transcript == *"ready "* ]]; do
  IFS= read -r -t 30 line <&"${recovering[0]}" || kde_session_fail "the recovering Zorvik said: $transcript"
  transcript+="$line"$'\n'
done
echo "quit" >&"${recovering[1]}"
# shellcheck disable=SC2154 # set by coproc
wait "$recovering_PID" || kde_session_fail "the recovering Zorvik ended with status $?: $transcript"
printf '%s' "$transcript" | sed 's/^/recovery: /'
[[ $transcript == *"alert 上次的設定可能尚未還原 |"*"-> 0"* ]] || kde_session_fail "no recovery prompt was accepted"
[[ $transcript == *"ready pending=0"* ]] || kde_session_fail "the recovery left something behind"
expect_state "$classic" "recovered after kill -9"

# A scheme the user picks by hand during cafe mode is noticed at once and stands when cafe mode ends.
start_zorvik
z cafe 30
expect_state "$cafe_look" "cafe mode once more"
as_user plasma-apply-colorscheme BreezeLight >/dev/null
# Zorvik hears of it from Plasma, says so, and no longer claims the appearance.
deadline=$((SECONDS + 10))
until grep -q "Zorvik notice: 深色／淺色模式已由使用者變更" "$log" && z status | grep -q "^Appearance: *system$"; do
  ((SECONDS < deadline)) || kde_session_fail "Zorvik did not notice the user's own scheme: $(z status | grep Appearance)"
  sleep 0.2
done
echo "ok: Zorvik noticed the user's own scheme"
picked="${classic/scheme=BreezeClassic/scheme=BreezeLight}"
z cafe off
expect_state "$picked" "cafe mode ended after the user's own pick"
quit_zorvik
expect_state "$picked" "Zorvik quit after the user's own pick"
echo "PASS: Zorvik in a real KDE Plasma session on Wayland as an ordinary user: tray, keep-awake, cafe mode, quit and recovery"
