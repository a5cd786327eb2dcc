# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# A real GNOME 43 session for end-to-end tests, sourced by bash scripts: GNOME Shell headless on
# Wayland (with --unsafe-mode, so the test can read window geometry), started by gnome-session with a
# session file of the test's own, its settings daemons, the desktop-icons (ding@rastersoft.com) and
# AppIndicator extensions, a PulseAudio server with one null sink ("speakers"), and dbusmock's logind
# on a stand-in system bus: logind is the one mock, since it needs systemd as PID 1. Nothing is read
# from the machine's own session: private buses, runtime, config and data folders, GSettings in a
# keyfile under the test's folder.
#
# Everything runs as an ordinary user (the account zorvik-e2e, created when missing, when the test
# runs as root; else the caller's own) inside a PID namespace of its own, so that stopping the
# namespace's first process ends every process the session started. What the test starts later
# (Zorvik, gdbus, gsettings) joins that namespace, as a user's programs share their session's: the
# desktop portal finds its callers through their /proc entries and refuses a caller it cannot see.

# shellcheck source=session-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/session-common.sh"

gnome_session_user=zorvik-e2e
gnome_session_tools=(gnome-shell gnome-session dbus-daemon gdbus gsettings pulseaudio pactl setpriv unshare nsenter)
gnome_session_dir=""
gnome_session_pid=""

gnome_session_fail() {
  echo "FAIL: $*" >&2
  [ -z "$gnome_session_dir" ] || tail -n 40 "$gnome_session_dir/session.log" >&2 2>/dev/null || true
  exit 1
}

# gnome_session_start DIR: starts the session with its files under DIR (which must not exist yet,
# in a folder the user can enter); returns once GNOME Shell, its tray host and the session manager
# answer.
gnome_session_start() {
  gnome_session_dir=$1
  local tool
  for tool in "${gnome_session_tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || gnome_session_fail "missing tool: $tool (scripts/bootstrap --tests installs it)"
  done
  /usr/bin/python3 -c 'import dbusmock' 2>/dev/null || gnome_session_fail "missing python3-dbusmock"
  for tool in ding@rastersoft.com ubuntu-appindicators@ubuntu.com; do
    [ -d "/usr/share/gnome-shell/extensions/$tool" ] || gnome_session_fail "missing GNOME Shell extension $tool"
  done
  if [ "$(id -u)" -eq 0 ]; then
    id "$gnome_session_user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --shell /usr/sbin/nologin "$gnome_session_user" ||
      gnome_session_fail "cannot create the user $gnome_session_user"
  else
    gnome_session_user=$(id -un)
  fi

  local d=$gnome_session_dir
  mkdir -p "$d/home" "$d/config" "$d/data" "$d/cache" "$d/share/gnome-session/sessions" "$d/share/applications"
  mkdir -m 700 "$d/runtime"
  chmod 755 "$d"
  cat >"$d/share/gnome-session/sessions/zorvik-test.session" <<'SESSION'
[GNOME Session]
Name=Zorvik test session
RequiredComponents=org.gnome.Shell;
SESSION
  cat >"$d/share/applications/org.gnome.Shell.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=GNOME Shell
Exec=gnome-shell --headless --virtual-monitor 1280x800 --wayland --no-x11 --unsafe-mode
X-GNOME-Autostart-Phase=DisplayServer
X-GNOME-AutoRestart=false
X-GNOME-Autostart-Notify=true
ENTRY
  session_bus_config system "$d/system_bus" >"$d/system.conf"
  # Services the session starts on demand (gvfs, the portal, dconf) come from the usual folders.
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
XDG_DATA_DIRS=$d/share:/usr/local/share:/usr/share
XDG_CONFIG_DIRS=$d/xdg:/etc/xdg
XDG_SESSION_TYPE=wayland
XDG_CURRENT_DESKTOP=GNOME
DBUS_SESSION_BUS_ADDRESS=unix:path=$d/session_bus
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$d/system_bus
WAYLAND_DISPLAY=wayland-0
PULSE_SERVER=unix:$d/runtime/pulse/native
ENV
  [ "$(id -u)" -ne 0 ] || chown -R "$gnome_session_user": "$d"
  local -a environment
  mapfile -t environment <"$d/environment"
  if [ "$(id -u)" -eq 0 ]; then
    as_user_prefix=(setpriv --reuid="$gnome_session_user" --regid="$gnome_session_user" --init-groups
      env -i "${environment[@]}")
  else
    as_user_prefix=(env -i "${environment[@]}")
  fi

  # The first process of the namespace starts the rest and stays; ending it ends them all.
  local runner
  runner=$(cat <<'RUNNER'
d=$1
dbus-daemon --config-file="$d/system.conf" --nofork >"$d/system-bus.log" 2>&1 &
dbus-daemon --config-file="$d/session.conf" --nofork >"$d/session-bus.log" 2>&1 &
for _ in $(seq 100); do [ -S "$d/system_bus" ] && [ -S "$d/session_bus" ] && break; sleep 0.05; done
/usr/bin/python3 -m dbusmock --system --template logind >"$d/logind.log" 2>&1 &
gdbus wait --system --timeout 15 org.freedesktop.login1 &&
  gdbus call --system -d org.freedesktop.login1 -o /org/freedesktop/login1 \
    -m org.freedesktop.DBus.Mock.AddSession auto seat0 "$(id -u)" "$(id -un)" true >/dev/null
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$d/pulse.log" \
  -L module-native-protocol-unix -L "module-null-sink sink_name=speakers" &
gsettings set org.gnome.shell enabled-extensions "['ding@rastersoft.com', 'ubuntu-appindicators@ubuntu.com']"
gnome-session --builtin --session=zorvik-test --disable-acceleration-check >"$d/session.log" 2>&1 &
wait
RUNNER
)
  if [ "$(id -u)" -eq 0 ]; then
    unshare --pid --fork --mount-proc "${as_user_prefix[@]}" bash -c "$runner" runner "$d" &
  else
    setsid "${as_user_prefix[@]}" bash -c "$runner" runner "$d" &
  fi
  gnome_session_pid=$!

  local name first deadline=$((SECONDS + 20))
  if [ "$(id -u)" -eq 0 ]; then
    until first=$(pgrep -P "$gnome_session_pid"); do
      ((SECONDS < deadline)) || gnome_session_fail "the session's namespace did not start"
      sleep 0.05
    done
    as_user_prefix=(nsenter --target "$first" --pid --mount "${as_user_prefix[@]}")
  fi
  until [ -S "$d/session_bus" ]; do
    ((SECONDS < deadline)) || gnome_session_fail "the session bus did not start: $(cat "$d/session-bus.log")"
    sleep 0.05
  done
  for name in org.gnome.Shell org.kde.StatusNotifierWatcher org.gnome.SessionManager com.rastersoft.ding; do
    as_user gdbus wait --session --timeout 60 "$name" || gnome_session_fail "$name did not appear on the session bus"
  done
  # GNOME starts in its overview, which a user leaves at once; a loaded machine may still be in
  # its start-up animation here. The desktop, as the user sees it after that, is what the tests check.
  deadline=$((SECONDS + 60))
  until [ "$(as_user gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval \
    "Main.layoutManager._startingUp ? 'starting' : (Main.overview.hide(), Main.overview.visible ? 'overview' : 'desktop')")" = "(true, '\"desktop\"')" ]; do
    ((SECONDS < deadline)) || gnome_session_fail "GNOME Shell never left its overview"
    sleep 0.2
  done
  session_wait_for_pulse gnome_session_fail "$d/pulse.log"
}

gnome_session_stop() {
  [ -n "$gnome_session_pid" ] || return 0
  session_end_namespace "$gnome_session_pid"
  gnome_session_pid=""
}

# GNOME Shell's own screenshot of the whole screen into FILE (a path the user can write).
gnome_screenshot() {
  as_user gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell/Screenshot \
    -m org.gnome.Shell.Screenshot.Screenshot false false "$1" >/dev/null
}

# The frames of the windows on screen, as GNOME Shell has them: "x,y,width,height title" a line.
gnome_windows() {
  as_user gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Eval \
    "global.get_window_actors().map(a => { const r = a.meta_window.get_frame_rect(); return [r.x, r.y, r.width, r.height].join(',') + ' ' + a.meta_window.get_title(); }).join(' | ')" |
    sed -e "s/^(true, '\"\\?//" -e "s/\"\\?')\$//" | sed 's/ | /\n/g'
}

# The desktop-icons extension's state: 1.0 running, 2.0 disabled.
gnome_icons() {
  as_user gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.gnome.Shell.Extensions.GetExtensionInfo ding@rastersoft.com |
    sed -n "s/.*'state': <\([0-9.]*\)>.*/\1/p"
}

# Whether the session manager has an inhibitor of FLAGS (4 suspend, 8 idle): true or false.
gnome_inhibited() {
  as_user gdbus call --session -d org.gnome.SessionManager -o /org/gnome/SessionManager \
    -m org.gnome.SessionManager.IsInhibited "$1" | tr -d '(),'
}

# What the desktop shows, as one line: icons, color scheme, GTK theme, mute, idle and suspend held.
gnome_state() {
  echo "icons=$(gnome_icons)" \
    "scheme=$(as_user gsettings get org.gnome.desktop.interface color-scheme)" \
    "theme=$(as_user gsettings get org.gnome.desktop.interface gtk-theme)" \
    "$(as_user pactl get-sink-mute speakers | tr -d ' ')" \
    "idle=$(gnome_inhibited 8) suspend=$(gnome_inhibited 4)"
}
