# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A virtual desktop for a machine without a display, sourced by bash scripts: Xvfb, a session bus and
# an XEmbed tray (trayer). scripts/run starts Zorvik on it; the end-to-end tests and the benchmarks
# build their throwaway desktop on it (tests/app/desktop-session.sh).
#
# Each starter takes the folder for its files and logs, exports what clients need and leaves the pid
# of what it started in virtual_desktop_pid; the caller stops it. On failure it says why on standard
# error and returns 1.

virtual_desktop_pid=""

# virtual_desktop_wait SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds; fails after
# SECONDS.
virtual_desktop_wait() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.02
  done
}

# virtual_desktop_x DIR: Xvfb with one 1280x800 screen on a free display; exports DISPLAY.
virtual_desktop_x() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  virtual_desktop_pid=$!
  virtual_desktop_wait 10 test -s "$1/display" || { echo "Xvfb did not start: $(cat "$1/xvfb.log")" >&2 && return 1; }
  DISPLAY=":$(cat "$1/display")"
  export DISPLAY
}

# virtual_desktop_bus DIR: a session bus of its own; exports DBUS_SESSION_BUS_ADDRESS.
virtual_desktop_bus() {
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$1/bus-address" 2>"$1/dbus.log" &
  virtual_desktop_pid=$!
  virtual_desktop_wait 10 test -s "$1/bus-address" ||
    { echo "dbus-daemon did not start: $(cat "$1/dbus.log")" >&2 && return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$1/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
}

# virtual_desktop_tray DIR: an XEmbed tray along the top edge at the right, on DISPLAY; returns once
# its panel shows.
virtual_desktop_tray() {
  trayer --edge top --align right --widthtype request --height 24 >>"$1/trayer.log" 2>&1 &
  virtual_desktop_pid=$!
  virtual_desktop_wait 10 tray_window >/dev/null || { echo "trayer did not show its panel" >&2 && return 1; }
}

# The trayer panel window that embeds tray icons.
tray_window() {
  xwininfo -root -tree 2>/dev/null | awk '/"panel": \("panel" "trayer"\)/ { print $1; found = 1; exit } END { exit !found }'
}
