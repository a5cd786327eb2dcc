# SPDX-License-Identifier: GPL-3.0-or-later
# A throwaway desktop for Zorvik's end-to-end test and benchmark, sourced by bash scripts: the
# virtual desktop scripts/run uses too (Xvfb, a private session bus, an XEmbed tray:
# scripts/virtual-desktop.sh), on request a window manager (twm), the project's D-Bus mocks, and
# helpers to find and read Zorvik's windows. Everything started is recorded by pid and stopped by
# session_stop, newest first. A missing tool is a failure, never a reason to skip.

# shellcheck source=../../scripts/virtual-desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual-desktop.sh"

session_pids=()
session_dir=""
session_tray_pid=""
session_wm_pid=""

session_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

session_require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || session_fail "missing tool: $tool (scripts/bootstrap installs it)"
  done
  /usr/bin/python3 -c 'import dbusmock' 2>/dev/null ||
    session_fail "missing python3-dbusmock for /usr/bin/python3 (scripts/bootstrap installs it)"
}

# session_wait SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds; fails after SECONDS.
session_wait() { virtual_desktop_wait "$@"; }

session_start() {
  session_dir=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-desktop.XXXXXX")
  mkdir -p "$session_dir/home" "$session_dir/config" "$session_dir/data" "$session_dir/cache"
  mkdir -m 700 -p "$session_dir/runtime"
  # Nothing of the user's own configuration, caches or desktop takes part.
  export HOME="$session_dir/home" XDG_CONFIG_HOME="$session_dir/config" XDG_DATA_HOME="$session_dir/data"
  export XDG_CACHE_HOME="$session_dir/cache" XDG_RUNTIME_DIR="$session_dir/runtime"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM WAYLAND_DISPLAY
  # No system bus: the keep-awake services used here all live on the session bus.
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$session_dir/no-system-bus"

  virtual_desktop_x "$session_dir" || session_fail "no virtual screen"
  session_pids+=("$virtual_desktop_pid")
  virtual_desktop_bus "$session_dir" || session_fail "no session bus"
  session_pids+=("$virtual_desktop_pid")

  session_start_tray
}

# An XEmbed tray at the top right (trayer), as session_start makes one; for a tray that comes later.
session_start_tray() {
  local started=0
  virtual_desktop_tray "$session_dir" || started=$?
  session_tray_pid=$virtual_desktop_pid
  session_pids+=("$session_tray_pid")
  ((started == 0)) || session_fail "no tray"
}

# A window manager (twm: frames, iconifies on request) until session_stop_wm. Windows are placed
# where they ask, without the interactive placement twm does by default. It adopts windows that
# already exist; window_framed tells when it has taken one.
session_start_wm() {
  # Xvfb has only its built-in fonts: twm's default "variable" is not among them.
  printf 'RandomPlacement\nUsePPosition "on"\nTitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' >"$session_dir/twmrc"
  local before
  before=$(root_children)
  twm -f "$session_dir/twmrc" >"$session_dir/twm.log" 2>&1 &
  session_wm_pid=$!
  session_pids+=("$session_wm_pid")
  # twm manages the screen once it has made its own windows; a window mapped before that, on a
  # loaded machine, would stay unframed.
  session_wait 20 root_children_above "$before" || session_fail "twm did not start: $(cat "$session_dir/twm.log")"
}

root_children() { xwininfo -root -children | grep -c '^     0x' || true; }
root_children_above() { (($(root_children) > $1)); }

session_stop_wm() {
  kill "$session_wm_pid" 2>/dev/null || true
  wait "$session_wm_pid" 2>/dev/null || true
}

# Whether a window sits in a window manager's frame rather than directly on the root.
window_framed() {
  xwininfo -id "$1" -tree 2>/dev/null | grep -q 'Parent window id:' &&
    ! xwininfo -id "$1" -tree 2>/dev/null | grep -q 'Parent window id: .*(the root window)'
}

# The ICCCM state a window manager gave a window: Normal, Iconic or Withdrawn.
window_wm_state() {
  xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'
}

# Takes the tray away, for a desktop without one.
session_stop_tray() {
  kill "$session_tray_pid" 2>/dev/null || true
  wait "$session_tray_pid" 2>/dev/null || true
  session_wait 10 tray_gone || session_fail "trayer did not go away"
}

# session_start_mock TEMPLATE BUS_NAME: a python3-dbusmock template on the private session bus.
session_start_mock() {
  local template=$1 name=$2
  /usr/bin/python3 -m dbusmock --session -t "$template" >"$session_dir/mock-${name}.log" 2>&1 &
  session_pids+=($!)
  gdbus wait --session --timeout 10 "$name" || session_fail "mock $name did not appear: $(cat "$session_dir/mock-${name}.log")"
}

session_track_pid() {
  session_pids+=("$1")
}

session_stop() {
  local i pid
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    pid=${session_pids[i]}
    kill "$pid" 2>/dev/null || true
  done
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    wait "${session_pids[i]}" 2>/dev/null || true
  done
  session_pids=()
  [ -n "$session_dir" ] && rm -rf "$session_dir"
  session_dir=""
}

tray_gone() {
  ! tray_window >/dev/null
}

# Zorvik's icon, once the tray has embedded it: its window id.
tray_icon_window() {
  local tray
  tray=$(tray_window) || return 1
  xwininfo -id "$tray" -tree 2>/dev/null |
    awk '/"Zorvik Work Modes": \("zorvik"/ { print $1; found = 1; exit } END { exit !found }'
}

# "X Y" of a window's centre on the screen.
window_centre() {
  local info x y w h
  info=$(xwininfo -id "$1") || return 1
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  w=$(awk '/Width:/ { print $2 }' <<<"$info")
  h=$(awk '/Height:/ { print $2 }' <<<"$info")
  echo "$((x + w / 2)) $((y + h / 2))"
}

# The open panel: a viewable "Zorvik Work Modes" window 356 pixels wide, on the root or inside a
# window manager's frame. Prints "ID X Y WIDTH HEIGHT".
panel_window() {
  xwininfo -root -tree 2>/dev/null |
    awk '/"Zorvik Work Modes": \("zorvik"/ && / 356x/ { print $1 }' |
    while read -r id; do
      info=$(xwininfo -id "$id")
      if grep -q 'Map State: IsViewable' <<<"$info"; then
        # xwininfo's absolute position is right inside a window manager's frame too.
        awk -v id="$id" '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
          /Width:/ { w = $2 } /Height:/ { h = $2 } END { print id, x, y, w, h }' <<<"$info"
        exit 0
      fi
    done | grep .
}

# The colour of one pixel of a window, as "R,G,B" (0-255).
window_pixel() {
  local id=$1 x=$2 y=$3
  import -window "$id" -crop "1x1+$x+$y" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -n1
}
