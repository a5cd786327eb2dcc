#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the real-desktop sessions (gnome-session.sh, kde-session.sh, xfce-session.sh) share: running
# a command as the session's ordinary user, and the configuration of their private buses.

# as_user COMMAND...: runs COMMAND as the session's user, in the session's environment. A command
# started in the background as "${as_user_prefix[@]}" COMMAND & has its own pid in $!. Each session
# fills as_user_prefix when it starts.
as_user_prefix=()
as_user() { "${as_user_prefix[@]}" "$@"; }

# session_bus_config TYPE SOCKET [EXTRA]: a bus configuration that listens on SOCKET and lets the
# session's own processes talk and own any name.
session_bus_config() {
  cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$1</type>
  <listen>unix:path=$2</listen>
  <auth>EXTERNAL</auth>
  ${3:-}
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
}

# session_end_namespace PID: ends the session started as `unshare --pid --fork` with PID, every
# process of it. As root, the namespace's first process is unshare's child; when it dies, the kernel
# ends every other process of the namespace (unshare's --kill-child does not reach it: dropping to
# the user clears the parent-death signal). Otherwise the session is the process group of PID.
session_end_namespace() {
  if [ "$(id -u)" -eq 0 ]; then
    local first
    first=$(pgrep -P "$1" || true)
    [ -z "$first" ] || kill -KILL $first 2>/dev/null || true
  else
    kill -- "-$1" 2>/dev/null || true
  fi
  wait "$1" 2>/dev/null || true
}

# session_wait_for_pulse FAIL [LOG]: waits up to 20 s for the session's PulseAudio and makes its null
# sink "speakers" the default; calls FAIL with the reason (and PulseAudio's LOG) when it does not come.
session_wait_for_pulse() {
  local deadline=$((SECONDS + 20))
  until as_user pactl info >/dev/null 2>&1; do
    ((SECONDS < deadline)) || "$1" "pulseaudio did not start${2:+: $(cat "$2")}"
    sleep 0.1
  done
  as_user pactl set-default-sink speakers
}
