#!/usr/bin/env bash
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
