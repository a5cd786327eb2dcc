# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A real XFCE 4.18 desktop for end-to-end tests, sourced by bash scripts: Xorg with the dummy video
# driver (an X server with the screen-saver timers a real one has; Xvfb ignores them, and neither
# has DPMS: the dummy driver 0.4 offers none, see below), xfwm4,
# xfce4-panel with its status tray, xfdesktop, xfsettingsd, xfce4-power-manager and xfconfd, a
# PulseAudio server with one null sink ("speakers"), and dbusmock's logind and UPower on a stand-in
# system bus (logind needs systemd as PID 1, UPower a machine's power supplies). No session manager:
# the components run by themselves, as they do under xfce4-session.
#
# Nothing is read from the machine's own desktop: private buses, runtime, config and data folders,
# and the machine's XFCE defaults (/etc/xdg/xfce4: its xsettings theme, panel layout and power
# settings, which xfconfd reads whatever XDG_CONFIG_DIRS says) hidden under an empty folder. The
# desktop's settings are the channels this script writes, as a user's own would be.
#
# Everything runs as an ordinary user (the account zorvik-e2e, created when missing) inside a PID
# and mount namespace of its own, so that stopping the namespace's first process ends every process
# the session started. Hiding /etc/xdg/xfce4 needs that namespace, so the tests run as root.

# shellcheck source=session-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/session-common.sh"

xfce_session_user=zorvik-e2e
xfce_session_tools=(/usr/lib/xorg/Xorg xfwm4 xfce4-panel xfdesktop xfsettingsd xfce4-power-manager
  /usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd xfconf-query dbus-daemon gdbus pulseaudio pactl setpriv
  unshare xdotool xwininfo xprop xset import)
xfce_session_dir=""
xfce_session_pid=""

xfce_session_fail() {
  echo "FAIL: $*" >&2
  [ -z "$xfce_session_dir" ] || tail -n 30 "$xfce_session_dir"/*.log >&2 2>/dev/null || true
  exit 1
}

# The user's own xfconf channels: the panel at the top with a status tray at its right end, the
# theme every XFCE 4.18 starts with ("Xfce", which has no dark variant), the power manager without
# an icon of its own in the tray.
xfce_session_channels() {
  local c=$1
  mkdir -p "$c"
  cat >"$c/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
XML
  cat >"$c/xsettings.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xsettings" version="1.0">
  <property name="Net" type="empty">
    <property name="ThemeName" type="string" value="Xfce"/>
  </property>
</channel>
XML
  cat >"$c/xfce4-power-manager.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-power-manager" version="1.0">
  <property name="xfce4-power-manager" type="empty">
    <property name="dpms-enabled" type="bool" value="false"/>
    <property name="show-tray-icon" type="bool" value="false"/>
  </property>
</channel>
XML
}

# xfce_session_start DIR: starts the desktop with its files under DIR (which must not exist yet, in
# a folder the user can enter); returns once the X server, xfconfd, the panel's tray, the desktop,
# the power manager and PulseAudio answer.
xfce_session_start() {
  xfce_session_dir=$1
  local tool
  for tool in "${xfce_session_tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || xfce_session_fail "missing tool: $tool (scripts/bootstrap --tests installs it)"
  done
  [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    xfce_session_fail "missing Xorg's dummy video driver (scripts/bootstrap installs xserver-xorg-video-dummy)"
  /usr/bin/python3 -c 'import dbusmock' 2>/dev/null || xfce_session_fail "missing python3-dbusmock"
  [ "$(id -u)" -eq 0 ] ||
    xfce_session_fail "the XFCE suite runs as root: it hides the machine's /etc/xdg/xfce4 in a mount namespace"
  id "$xfce_session_user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --shell /usr/sbin/nologin "$xfce_session_user" ||
    xfce_session_fail "cannot create the user $xfce_session_user"

  local d=$xfce_session_dir here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$d/home" "$d/config" "$d/data" "$d/cache" "$d/xdg" "$d/xorg/xorg.conf.d"
  mkdir -m 700 "$d/runtime"
  chmod 755 "$d"
  cp "$here/../platform/linux/xorg-dummy.conf" "$d/xorg/xorg.conf"
  xfce_session_channels "$d/config/xfce4/xfconf/xfce-perchannel-xml"
  session_bus_config system "$d/system_bus" >"$d/system.conf"
  # No services started on demand: the machine's folders hold other desktops' services too (GNOME's
  # and KDE's notification servers), which would hang the power manager's first notice for 25 s.
  session_bus_config session "$d/session_bus" >"$d/session.conf"
  cat >"$d/environment" <<ENV
PATH=/usr/bin:/bin
LANG=C.UTF-8
HOME=$d/home
XDG_CONFIG_HOME=$d/config
XDG_DATA_HOME=$d/data
XDG_CACHE_HOME=$d/cache
XDG_RUNTIME_DIR=$d/runtime
XDG_DATA_DIRS=/usr/local/share:/usr/share
XDG_CONFIG_DIRS=$d/xdg
XDG_SESSION_TYPE=x11
XDG_CURRENT_DESKTOP=XFCE
DBUS_SESSION_BUS_ADDRESS=unix:path=$d/session_bus
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$d/system_bus
PULSE_SERVER=unix:$d/runtime/pulse/native
NO_AT_BRIDGE=1
ENV
  chown -R "$xfce_session_user": "$d"
  local -a environment
  mapfile -t environment <"$d/environment"
  as_user_prefix=(setpriv --reuid="$xfce_session_user" --regid="$xfce_session_user" --init-groups
    env -i "${environment[@]}")

  # The first process of the namespace starts the rest and stays; ending it ends them all.
  local runner
  runner=$(cat <<'RUNNER'
d=$1
cd "$d/xorg"
# Xorg as an ordinary user takes no virtual terminal; it reads its configuration only from a
# relative path then.
/usr/lib/xorg/Xorg ":$2" -displayfd 3 -config xorg.conf -configdir xorg.conf.d -logfile "$d/xorg/Xorg.log" \
  -noreset -nolisten tcp -keeptty -novtswitch -sharevts 3>"$d/display" >"$d/xorg.log" 2>&1 &
dbus-daemon --config-file="$d/system.conf" --nofork >"$d/system-bus.log" 2>&1 &
dbus-daemon --config-file="$d/session.conf" --nofork >"$d/session-bus.log" 2>&1 &
for _ in $(seq 200); do [ -S "$d/system_bus" ] && [ -S "$d/session_bus" ] && [ -s "$d/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$d/display")"
/usr/bin/python3 -m dbusmock --system --template logind >"$d/logind.log" 2>&1 &
/usr/bin/python3 -m dbusmock --system --template upower >"$d/upower.log" 2>&1 &
gdbus wait --system --timeout 15 org.freedesktop.login1 &&
  gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1 \
    -m org.freedesktop.DBus.Mock.AddSession auto seat0 "$(id -u)" "$(id -un)" true >/dev/null
gdbus wait --system --timeout 15 org.freedesktop.UPower
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$d/pulse.log" \
  -L module-native-protocol-unix -L "module-null-sink sink_name=speakers" &
/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd >"$d/xfconfd.log" 2>&1 &
gdbus wait --session --timeout 15 org.xfce.Xfconf
xfwm4 --compositor=off >"$d/xfwm4.log" 2>&1 &
xfsettingsd --disable-wm-check >"$d/xfsettingsd.log" 2>&1 &
xfce4-panel >"$d/panel.log" 2>&1 &
xfdesktop >"$d/xfdesktop.log" 2>&1 &
xfce4-power-manager >"$d/power-manager.log" 2>&1 &
# Xorg's dummy driver has no DPMS, and xfce4-power-manager 4.18.1 then reads settings it never
# loaded whenever its last inhibition ends (a later 4.18 checks first) and crashes at random. An
# application of the desktop's own holds one inhibition for the whole session, so that the power
# manager is never left without one; the tests read the holders' names with GetInhibitors.
gdbus wait --session --timeout 15 org.freedesktop.PowerManagement &&
  /usr/bin/python3 -c '
import dbus, sys, time
dbus.SessionBus().get_object("org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit").Inhibit(
    "desktop session", "keeps the power manager away from its DPMS-less crash",
    dbus_interface="org.freedesktop.PowerManagement.Inhibit")
open(sys.argv[1], "w").close()
while True:
    time.sleep(3600)' "$d/baseline-held" >"$d/baseline.log" 2>&1 &
wait
RUNNER
)
  # A display number far above those Xvfb takes for the other tests (from 0 up). Xorg cannot choose
  # one itself here: in its PID namespace every other X server's lock file names a process it cannot
  # see, so it would take that server's display as stale, and the other way round.
  local display=50
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  # The machine's XFCE defaults are hidden in the namespace before dropping to the user.
  unshare --pid --fork --mount-proc bash -c \
    '[ ! -d /etc/xdg/xfce4 ] || mount -t tmpfs -o size=16k,mode=755 none /etc/xdg/xfce4 || exit 1; exec "$@"' hide \
    "${as_user_prefix[@]}" bash -c "$runner" runner "$d" "$display" &
  xfce_session_pid=$!

  local deadline=$((SECONDS + 20))
  until [ -S "$d/session_bus" ] && [ -s "$d/display" ]; do
    ((SECONDS < deadline)) || xfce_session_fail "the X server or the session bus did not start"
    sleep 0.05
  done
  echo "DISPLAY=:$(cat "$d/display")" >>"$d/environment"
  mapfile -t environment <"$d/environment"
  as_user_prefix=(setpriv --reuid="$xfce_session_user" --regid="$xfce_session_user" --init-groups
    env -i "${environment[@]}")
  local name
  for name in org.xfce.Xfconf org.xfce.Panel org.kde.StatusNotifierWatcher org.freedesktop.PowerManagement; do
    as_user gdbus wait --session --timeout 30 "$name" || xfce_session_fail "$name did not appear on the session bus"
  done
  session_wait_for_pulse xfce_session_fail
  deadline=$((SECONDS + 15))
  until [ -e "$d/baseline-held" ]; do
    ((SECONDS < deadline)) || xfce_session_fail "the session's own inhibition was not taken"
    sleep 0.1
  done
}

# The names of the applications xfce4-power-manager holds inhibitions for, one a line.
xfce_power_inhibitors() {
  as_user gdbus call --session -d org.freedesktop.PowerManagement -o /org/freedesktop/PowerManagement/Inhibit \
    -m org.freedesktop.PowerManagement.Inhibit.GetInhibitors | grep -o "'[^']*'" | tr -d "'"
}

xfce_session_stop() {
  [ -n "$xfce_session_pid" ] || return 0
  session_end_namespace "$xfce_session_pid"
  xfce_session_pid=""
}
