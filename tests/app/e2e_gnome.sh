#!/usr/bin/env bash
# Zorvik in a real GNOME 43 session (gnome-session.sh: GNOME Shell headless on Wayland with its
# settings daemons, the desktop-icons and AppIndicator extensions, PulseAudio), run as an ordinary
# user as a Wayland client. Checked from outside, in the desktop's own services: the cup is in GNOME's
# tray (the AppIndicator extension's StatusNotifierWatcher), the keep-awake switches hold in
# gnome-session (IsInhibited), cafe mode disables the real desktop-icons extension, forces dark,
# mutes and inhibits, and ending it and quitting put everything back. A screenshot of the desktop with
# the panel open is kept with the artifacts.
# Usage: e2e_gnome.sh ZORVIK_EXECUTABLE ARTIFACTS_DIR
set -euo pipefail

zorvik=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=gnome-session.sh
source "$here/gnome-session.sh"
[ -x "$zorvik" ] || gnome_session_fail "no executable at $zorvik"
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
cp "$zorvik" "$(dirname "$zorvik")/libzorvik-panel.so" "$top/bin/"
chmod 755 "$top/bin"
zorvik="$top/bin/$(basename "$zorvik")"
untouched="icons=1.0 scheme='default' Mute:no idle=false suspend=false"
cafe_on="icons=2.0 scheme='prefer-dark' Mute:yes idle=true suspend=true"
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
"${as_user_prefix[@]}" QT_QPA_PLATFORM=wayland ASAN_OPTIONS="$ASAN_OPTIONS" LSAN_OPTIONS="$LSAN_OPTIONS" \
  "$zorvik" >"$log" 2>&1 &
zorvik_pid=$!
z() { as_user "$zorvik" "$@"; }

# The cup is in GNOME's tray: Zorvik's item is registered with the extension's watcher.
registered() {
  as_user gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -q "StatusNotifierItem"
}
deadline=$((SECONDS + 60))
until registered; do
  ((SECONDS < deadline)) || { cat "$log" >&2; gnome_session_fail "Zorvik's cup never reached GNOME's tray"; }
  sleep 0.2
done
echo "ok: the cup is in GNOME's tray"

z screen on
z work on
expect_state "icons=1.0 scheme='default' Mute:no idle=true suspend=true" "keep-awake switches held by gnome-session"
z screen off
z work off
expect_state "$untouched" "keep-awake switches released"

z cafe 30
expect_state "$cafe_on" "cafe mode"
z panel
deadline=$((SECONDS + 30))
until gnome_windows | grep -q "Zorvik"; do
  ((SECONDS < deadline)) || gnome_session_fail "the panel never showed: $(gnome_windows)"
  sleep 0.2
done
sleep 1
gnome_windows | sed 's/^/window: /'
gnome_screenshot "$d/runtime/panel.png"
cp "$d/runtime/panel.png" "$artifacts/e2e-gnome-panel.png"
echo "ok: screenshot $artifacts/e2e-gnome-panel.png"

z cafe off
expect_state "$untouched" "cafe mode ended"

z cafe 30
expect_state "$cafe_on" "cafe mode again"
z quit
wait "$zorvik_pid" || gnome_session_fail "Zorvik ended with status $?: $(tail -n 20 "$log")"
zorvik_pid=""
expect_state "$untouched" "Zorvik quit"
echo "PASS: Zorvik in a real GNOME session on Wayland as an ordinary user: tray, keep-awake, cafe mode and quit"
