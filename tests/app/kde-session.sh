# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A real KDE Plasma 5.27 session for end-to-end tests, sourced by bash scripts: KWin on Wayland in its
# virtual mode (with its screen locker, which answers org.freedesktop.ScreenSaver), plasmashell with
# the default desktop layout and its system tray, kded5 (whose module is the StatusNotifierWatcher),
# PowerDevil (org.freedesktop.PowerManagement and its PolicyAgent), UPower, the desktop portal with
# Plasma's backend and a PulseAudio server
# with one null sink ("speakers"), and dbusmock's logind on a stand-in system bus: logind is the one
# mock, since it needs systemd as PID 1. Nothing is read from the machine's own session: private
# buses, runtime, config and data folders under the test's folder.
#
# Everything runs as an ordinary user (the account zorvik-e2e, created when missing, when the test
# runs as root; else the caller's own) inside a PID namespace of its own, so that stopping the
# namespace's first process ends every process the session started.
#
# KWin is started from a copy without its file capability: /usr/bin/kwin_wayland carries
# cap_sys_resource=ep, and where that capability is not in the bounding set (containers) the kernel
# refuses to run the file at all ("Operation not permitted"). KWin only uses it to raise its own
# resource limits.

# shellcheck source=session-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/session-common.sh"

kde_session_user=zorvik-e2e
kde_session_tools=(kwin_wayland plasmashell kded5 plasma-apply-colorscheme kreadconfig5 dbus-daemon gdbus
  pulseaudio pactl setpriv unshare nsenter convert)
kde_session_powerdevil=/usr/lib/x86_64-linux-gnu/libexec/org_kde_powerdevil
kde_session_upower=/usr/libexec/upowerd
kde_session_dir=""
kde_session_pid=""

kde_session_fail() {
  echo "FAIL: $*" >&2
  local log
  for log in kwin plasmashell powerdevil; do
    [ -z "$kde_session_dir" ] || [ ! -f "$kde_session_dir/$log.log" ] ||
      { echo "--- $log.log" >&2 && tail -n 15 "$kde_session_dir/$log.log" >&2; }
  done
  exit 1
}

# kde_session_start DIR: starts the session with its files under DIR (which must not exist yet, in a
# folder the user can enter); returns once KWin, plasmashell's tray, the watcher, PowerDevil and the
# screen locker answer.
kde_session_start() {
  kde_session_dir=$1
  local tool
  for tool in "${kde_session_tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || kde_session_fail "missing tool: $tool (scripts/bootstrap --tests installs it)"
  done
  for tool in "$kde_session_powerdevil" "$kde_session_upower"; do
    [ -x "$tool" ] || kde_session_fail "missing $tool (scripts/bootstrap --tests installs it)"
  done
  [ -d /usr/share/plasma/shells/org.kde.plasma.desktop ] ||
    kde_session_fail "missing Plasma's desktop shell (plasma-desktop-data; scripts/bootstrap --tests installs it)"
  [ -d /usr/lib/x86_64-linux-gnu/qt5/qml/org/kde/private/desktopcontainment/folder ] ||
    kde_session_fail "missing Plasma's Folder View desktop (plasma-desktop; scripts/bootstrap --tests installs it)"
  /usr/bin/python3 -c 'import dbusmock' 2>/dev/null || kde_session_fail "missing python3-dbusmock"
  if [ "$(id -u)" -eq 0 ]; then
    id "$kde_session_user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --shell /usr/sbin/nologin "$kde_session_user" ||
      kde_session_fail "cannot create the user $kde_session_user"
  else
    kde_session_user=$(id -un)
  fi

  local d=$kde_session_dir
  mkdir -p "$d/home/Desktop" "$d/config" "$d/data" "$d/cache" "$d/bin"
  # Two files for Plasma's Folder View desktop to show as icons.
  printf 'notes\n' >"$d/home/Desktop/notes.txt"
  printf '%%PDF-1.4\n' >"$d/home/Desktop/report.pdf"
  mkdir -m 700 "$d/runtime"
  chmod 755 "$d"
  cp "$(command -v kwin_wayland)" "$d/bin/kwin_wayland"
  session_bus_config system "$d/system_bus" >"$d/system.conf"
  # Services started on demand (kglobalaccel, the activity manager) come from the usual folders.
  session_bus_config session "$d/session_bus" "<standard_session_servicedirs/>" >"$d/session.conf"
  # The session's environment, one variable a line, for the session itself and for as_user.
  cat >"$d/environment" <<ENV
PATH=/usr/bin:/bin
LANG=C.UTF-8
HOME=$d/home
XDG_CONFIG_HOME=$d/config
XDG_DATA_HOME=$d/data
XDG_CACHE_HOME=$d/cache
XDG_RUNTIME_DIR=$d/runtime
XDG_DATA_DIRS=/usr/local/share:/usr/share
XDG_CONFIG_DIRS=/etc/xdg
XDG_SESSION_TYPE=wayland
XDG_CURRENT_DESKTOP=KDE
KDE_FULL_SESSION=true
KDE_SESSION_VERSION=5
DBUS_SESSION_BUS_ADDRESS=unix:path=$d/session_bus
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$d/system_bus
WAYLAND_DISPLAY=wayland-0
QT_QPA_PLATFORM=wayland
KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1
PULSE_SERVER=unix:$d/runtime/pulse/native
ENV
  [ "$(id -u)" -ne 0 ] || chown -R "$kde_session_user": "$d"
  local -a environment
  mapfile -t environment <"$d/environment"
  if [ "$(id -u)" -eq 0 ]; then
    as_user_prefix=(setpriv --reuid="$kde_session_user" --regid="$kde_session_user" --init-groups
      env -i "${environment[@]}")
  else
    as_user_prefix=(env -i "${environment[@]}")
  fi

  # The first process of the namespace starts the rest and stays; ending it ends them all. KWin is
  # the display server and draws on no screen of the machine's (QT_QPA_PLATFORM is its clients').
  local runner
  runner=$(cat <<RUNNER
d=\$1
dbus-daemon --config-file="\$d/system.conf" --nofork >"\$d/system-bus.log" 2>&1 &
dbus-daemon --config-file="\$d/session.conf" --nofork >"\$d/session-bus.log" 2>&1 &
for _ in \$(seq 100); do [ -S "\$d/system_bus" ] && [ -S "\$d/session_bus" ] && break; sleep 0.05; done
/usr/bin/python3 -m dbusmock --system --template logind >"\$d/logind.log" 2>&1 &
$kde_session_upower >"\$d/upower.log" 2>&1 &
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"\$d/pulse.log" \
  -L module-native-protocol-unix -L "module-null-sink sink_name=speakers" &
QT_QPA_PLATFORM= "\$d/bin/kwin_wayland" --virtual --width 1280 --height 800 >"\$d/kwin.log" 2>&1 &
for _ in \$(seq 300); do [ -S "\$d/runtime/wayland-0" ] && break; sleep 0.05; done
kded5 >"\$d/kded.log" 2>&1 &
gdbus wait --system --timeout 15 org.freedesktop.UPower
$kde_session_powerdevil >"\$d/powerdevil.log" 2>&1 &
plasmashell >"\$d/plasmashell.log" 2>&1 &
wait
RUNNER
)
  if [ "$(id -u)" -eq 0 ]; then
    unshare --pid --fork --mount-proc "${as_user_prefix[@]}" bash -c "$runner" runner "$d" &
  else
    setsid "${as_user_prefix[@]}" bash -c "$runner" runner "$d" &
  fi
  kde_session_pid=$!

  local name deadline=$((SECONDS + 20))
  if [ "$(id -u)" -eq 0 ]; then
    # Commands of the test run inside the namespace too: the desktop portal checks who calls it by
    # the caller's pid, which a process outside the namespace does not have there ("Unable to open
    # /proc/0/root").
    local first=""
    until first=$(pgrep -P "$kde_session_pid"); do
      ((SECONDS < deadline)) || kde_session_fail "the session's namespace did not start"
      sleep 0.05
    done
    as_user_prefix=(nsenter --target "$first" --pid --mount "${as_user_prefix[@]}")
  fi
  until [ -S "$d/session_bus" ]; do
    ((SECONDS < deadline)) || kde_session_fail "the session bus did not start: $(cat "$d/session-bus.log")"
    sleep 0.05
  done
  for name in org.kde.KWin org.freedesktop.ScreenSaver org.kde.StatusNotifierWatcher org.kde.plasmashell \
    org.freedesktop.PowerManagement org.kde.Solid.PowerManagement.PolicyAgent; do
    as_user gdbus wait --session --timeout 60 "$name" || kde_session_fail "$name did not appear on the session bus"
  done
  # The tray is plasmashell's system tray applet, the watcher's host.
  deadline=$((SECONDS + 30))
  until as_user gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered |
    grep -q true; do
    ((SECONDS < deadline)) || kde_session_fail "plasmashell's tray never registered with the watcher"
    sleep 0.1
  done
  # The desktop portal with Plasma's backend, which hands applications Plasma's colour scheme, is
  # started on demand; started here, it answers Zorvik's first read in time.
  deadline=$((SECONDS + 30))
  until kde_state 2>/dev/null | grep -q " portal=[0-9] "; do
    ((SECONDS < deadline)) || kde_session_fail "the desktop portal did not answer: $(kde_state 2>&1)"
    sleep 0.2
  done
  session_wait_for_pulse kde_session_fail "$d/pulse.log"
}

kde_session_stop() {
  [ -n "$kde_session_pid" ] || return 0
  session_end_namespace "$kde_session_pid"
  kde_session_pid=""
}

# KWin's own screenshot of the whole workspace into FILE (a PNG; a path the user can write). KWin
# writes the raw image into a pipe and answers with its size and QImage format (ARGB32, premultiplied
# or not, which are BGRA bytes in memory here).
kde_screenshot() {
  as_user /usr/bin/python3 - "$1.raw" <<'PY' >"$1.meta" || kde_session_fail "KWin took no screenshot"
import os, sys, dbus
kwin = dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
r, w = os.pipe()
meta = kwin.CaptureWorkspace({"include-cursor": False}, dbus.types.UnixFd(w),
                             dbus_interface="org.kde.KWin.ScreenShot2")
os.close(w)
with open(sys.argv[1], "wb") as out:
    while chunk := os.read(r, 1 << 20):
        out.write(chunk)
print(int(meta["width"]), int(meta["height"]), int(meta["stride"]), int(meta["format"]))
PY
  local width height stride format
  read -r width height stride format <"$1.meta"
  if [ "$stride" -ne $((width * 4)) ] || [ "$format" -lt 4 ] || [ "$format" -gt 6 ]; then
    kde_session_fail "an unexpected screenshot layout: $(cat "$1.meta")"
  fi
  as_user convert -size "${width}x${height}" -depth 8 "bgra:$1.raw" -alpha off "$1" ||
    kde_session_fail "cannot convert KWin's screenshot"
  as_user rm -f "$1.raw" "$1.meta"
}

# The brightness (0 to 255) of the point X,Y of the PNG FILE.
kde_brightness() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.intensity)]" info:
}

# What the desktop shows, as one line: Folder View's filter (mode/pattern) of every desktop, the colour scheme (Plasma's default when kdeglobals names
# none), the window background it paints, the scheme the desktop portal hands applications (1 dark,
# 2 light), mute, whether PowerDevil keeps the screen on (an inhibition of screen settings, 4) and
# whether it holds off suspend (HasInhibit). Read in one process of the user's, as it is read often.
kde_state() {
  # shellcheck disable=SC2016 # expanded by the user's shell
  as_user bash -c '
    echo "icons=$(gdbus call --session -d org.kde.plasmashell -o /PlasmaShell -m org.kde.PlasmaShell.evaluateScript \
        "desktops().forEach(function (d) { d.currentConfigGroup = [\"General\"];
           print(d.readConfig(\"filterMode\", 0) + \"/\" + d.readConfig(\"filterPattern\", \"*\") + \";\"); })" |
        sed -e "s/^(.\(.*\).,)\$/\1/")" \
      "scheme=$(kreadconfig5 --file kdeglobals --group General --key ColorScheme --default BreezeLight)" \
      "window=$(kreadconfig5 --file kdeglobals --group Colors:Window --key BackgroundNormal --default 239,240,241)" \
      "portal=$(gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \
        -m org.freedesktop.portal.Settings.Read org.freedesktop.appearance color-scheme |
        sed -e "s/^(<<uint32 \([0-9]\)>>,)\$/\1/")" \
      "$(pactl get-sink-mute speakers | tr -d " ")" \
      "screen=$(gdbus call --session -d org.kde.Solid.PowerManagement.PolicyAgent \
        -o /org/kde/Solid/PowerManagement/PolicyAgent -m org.kde.Solid.PowerManagement.PolicyAgent.HasInhibition 4 |
        tr -d "(),")" \
      "suspend=$(gdbus call --session -d org.freedesktop.PowerManagement -o /org/freedesktop/PowerManagement/Inhibit \
        -m org.freedesktop.PowerManagement.Inhibit.HasInhibit | tr -d "(),")"'
}

# The windows on screen, as KWin has them: "x,y,width,height caption" a line. A KWin script prints
# them into KWin's log ("js: " lines), between two marks of its own.
kde_windows() {
  local d=$kde_session_dir mark
  mark="windows-$RANDOM$RANDOM"
  as_user tee "$d/runtime/$mark.js" >/dev/null <<JS
print("$mark begin");
workspace.clientList().forEach(function (c) {
  var g = c.frameGeometry;
  print("$mark " + [g.x, g.y, g.width, g.height].join(",") + " " + c.caption);
});
print("$mark end");
JS
  # start() runs the scripts loaded and not yet running: this one.
  as_user gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript \
    "$d/runtime/$mark.js" "$mark" >/dev/null
  as_user gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.start >/dev/null
  local deadline=$((SECONDS + 5))
  until grep -q "$mark end" "$d/kwin.log"; do
    ((SECONDS < deadline)) || { echo "KWin's script printed nothing" >&2 && return 1; }
    sleep 0.05
  done
  as_user gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript "$mark" >/dev/null
  sed -n "s/^.*$mark \([-0-9]*,[-0-9]*,.*\)\$/\1/p" "$d/kwin.log"
}
