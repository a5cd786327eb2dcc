# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash disable=SC2034 # the constants are for the sourcing scripts
# GNOME as Zorvik's Linux backends reach it, for end-to-end tests, sourced by bash scripts that
# already have a private session bus and their own XDG directories: the GNOME Shell extension
# service with the desktop-icons extension running and the session manager's inhibitions (mocks),
# the color scheme in GSettings' keyfile store with test schemas, and a real PulseAudio server with
# two null sinks ("speakers", the default, and "headphones") on a private socket. The state is read
# from outside, with gdbus, gsettings and pactl.

gnome_desktop_tools=(gdbus gsettings glib-compile-schemas pulseaudio pactl)

# What the desktop shows before anything touched it, and with cafe mode on (icons hidden, dark,
# speakers muted, idle and suspend inhibited), as gnome_desktop_state prints it.
gnome_untouched="icons=1.0 scheme='default' Mute:no holds="
gnome_cafe_on="icons=2.0 scheme='prefer-dark' Mute:yes holds=4,8"

# gnome_desktop_start DIR SCHEMA_SOURCES PIDS FAIL: starts it all with its files under DIR; PIDS
# names the caller's array that gets every process started, FAIL the caller's function that
# reports a failure and exits.
gnome_desktop_start() {
  local dir=$1 schema_sources=$2 fail=$4
  local -n gnome_started=$3
  local mocks tool
  mocks="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../mocks"
  for tool in "${gnome_desktop_tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || "$fail" "missing tool: $tool (scripts/bootstrap installs it)"
  done
  for tool in "$mocks/gnome_shell_extensions.py" "$mocks/gnome_session_inhibit.py"; do
    [ -f "$tool" ] || "$fail" "missing mock $tool"
  done

  export XDG_CURRENT_DESKTOP=GNOME
  mkdir -p "$dir/schemas"
  glib-compile-schemas --strict --targetdir="$dir/schemas" "$schema_sources" || "$fail" "test schemas do not compile"
  export GSETTINGS_BACKEND=keyfile GSETTINGS_SCHEMA_DIR="$dir/schemas"

  # The desktop-icons extension, installed and running.
  /usr/bin/python3 -m dbusmock --session -t "$mocks/gnome_shell_extensions.py" \
    -p '{"extensions": {"ding@rastersoft.com": 1}}' >"$dir/mock-org.gnome.Shell.log" 2>&1 &
  gnome_started+=($!)
  /usr/bin/python3 -m dbusmock --session -t "$mocks/gnome_session_inhibit.py" \
    >"$dir/mock-org.gnome.SessionManager.log" 2>&1 &
  gnome_started+=($!)
  for tool in org.gnome.Shell org.gnome.SessionManager; do
    gdbus wait --session --timeout 10 "$tool" || "$fail" "mock $tool did not appear: $(cat "$dir/mock-$tool.log")"
  done

  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$dir/pulse.log" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse.sock" \
    -L "module-null-sink sink_name=speakers" -L "module-null-sink sink_name=headphones" &
  gnome_started+=($!)
  export PULSE_SERVER="unix:$dir/pulse.sock"
  local deadline=$((SECONDS + 10))
  until pactl info >/dev/null 2>&1; do
    ((SECONDS < deadline)) || "$fail" "pulseaudio did not start: $(cat "$dir/pulse.log")"
    sleep 0.02
  done
  pactl set-default-sink speakers
}

# The desktop-icons extension's state: 1.0 running, 2.0 disabled.
gnome_icons() {
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.gnome.Shell.Extensions.GetExtensionInfo ding@rastersoft.com |
    sed -n "s/.*'state': <\([0-9.]*\)>.*/\1/p"
}

# The session manager's inhibit flags, in order, comma separated; empty when nothing is held.
gnome_holds() {
  gdbus call --session -d org.gnome.SessionManager -o /org/gnome/SessionManager \
    -m org.freedesktop.DBus.Mock.GetInhibitions | grep -o "'flags': <uint32 [0-9]*>" |
    grep -o '[0-9]*>' | tr -d '>' | sort -n | paste -sd, || true
}

# What the desktop shows, as one line: extension state, color scheme, mute of the speakers and
# the inhibit flags.
gnome_desktop_state() {
  echo "icons=$(gnome_icons) scheme=$(gsettings get org.gnome.desktop.interface color-scheme)" \
    "$(pactl get-sink-mute speakers | tr -d ' ') holds=$(gnome_holds)"
}
