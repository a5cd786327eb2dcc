#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cafe mode end to end on GNOME's real Linux backends, driven through the shell and store by the
# scripted Zorvik (zorvik_scripted, no panel, no display): desktop icons through the GNOME Shell
# extension service (a mock on a private session bus), the color scheme in GSettings' keyfile store
# with test schemas, the mute of a real PulseAudio server's default sink, keep-awake holds from the
# GNOME session manager (a mock). Checked from outside with gdbus, gsettings and pactl:
#  1. cafe mode changes all four, quitting puts everything back and holds nothing;
#  2. a run killed with SIGKILL during cafe mode leaves the journal; a start that answers the
#     recovery prompt with "later" leaves everything as it is, one that accepts it puts it back;
#  3. as 2, with one setting changed by hand before the restart (the color scheme, or the volume of
#     the muted output): that one is left alone, the others are put back.
#  With the scenario "put-off" instead: the recovery prompt is put off, cafe mode is then refused
#  (the leftovers are the killed run's) without changing anything, and quitting still works.
# Usage: e2e_cafe.sh ZORVIK_SCRIPTED GNOME_SCHEMA_SOURCES [all|put-off]
set -euo pipefail

driver=$1
schema_sources=$2
scenario=${3:-all}
case $scenario in all | put-off) ;; *) echo "FAIL: unknown scenario $scenario" >&2; exit 1 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=gnome-desktop.sh
source "$here/gnome-desktop.sh"

fail() {
  echo "FAIL: $*" >&2
  [ -n "${dir:-}" ] && [ -f "$dir/driver.log" ] && sed 's/^/  driver: /' "$dir/driver.log" >&2
  exit 1
}

command -v dbus-daemon >/dev/null 2>&1 || fail "missing tool: dbus-daemon (scripts/bootstrap installs it)"
/usr/bin/python3 -c 'import dbusmock' 2>/dev/null ||
  fail "missing python3-dbusmock for /usr/bin/python3 (scripts/bootstrap installs it)"
[ -x "$driver" ] || fail "no executable at $driver"

pids=()
driver_pid=""
dir=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-e2e-cafe.XXXXXX")
cleanup() {
  local i
  [ -n "$driver_pid" ] && kill -KILL "$driver_pid" 2>/dev/null
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

# The session bus and the waiting of the virtual desktop scripts/run starts.
# shellcheck source=../../scripts/virtual-desktop.sh
source "$here/../../scripts/virtual-desktop.sh"
wait_for() { virtual_desktop_wait "$@"; }

# A session of its own: nothing of the machine's configuration, buses or sound server takes part.
mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache"
mkdir -m 700 "$dir/runtime"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data"
export XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime"
unset DISPLAY WAYLAND_DISPLAY DESKTOP_SESSION
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-system-bus"
journal="$XDG_DATA_HOME/com.zorvik.workmodes/setting-recovery-v1.json"

started=0
virtual_desktop_bus "$dir" || started=$?
pids+=("$virtual_desktop_pid")
((started == 0)) || fail "no session bus"

gnome_desktop_start "$dir" "$schema_sources" pids fail
desktop() { gnome_desktop_state; }
untouched=$gnome_untouched
cafe_on=$gnome_cafe_on

expect_desktop() {
  local now
  now=$(desktop)
  [ "$now" = "$1" ] || fail "$2: expected [$1], found [$now]"
  echo "ok: $2: $now"
}
expect_journal() {
  if [ "$1" = present ]; then
    [ -s "$journal" ] || fail "$2: no recovery journal"
  else
    [ ! -e "$journal" ] || fail "$2: the recovery journal is still there: $(cat "$journal")"
  fi
}

# The scripted Zorvik: commands through fd 3, its answers through fd 4.
start_driver() {
  rm -f "$dir/in" "$dir/out"
  mkfifo "$dir/in" "$dir/out"
  echo "--- zorvik_scripted --recovery-answer=$1" >>"$dir/driver.log"
  ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    LSAN_OPTIONS="suppressions=$here/lsan-qt.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$driver" "--recovery-answer=$1" <"$dir/in" >"$dir/out" 2>>"$dir/driver.log" &
  driver_pid=$!
  exec 3>"$dir/in" 4<"$dir/out"
  transcript=""
}
# expect PREFIX: reads answers until one begins with PREFIX and keeps it in $reply; every line
# read is added to $transcript.
expect() {
  local line
  while IFS= read -r -t 30 line <&4; do
    echo "  < $line"
    transcript+="$line"$'\n'
    if [[ $line == "$1"* ]]; then
      reply=$line
      return 0
    fi
  done
  fail "the driver never answered '$1'; it said: $transcript"
}
command_driver() {
  echo "  > $1"
  echo "$1" >&3
}
quit_driver() {
  command_driver quit
  expect ended
  [[ $transcript != *"quit refused"* ]] || fail "the shell kept Zorvik open: $transcript"
  exec 3>&- 4<&-
  local status=0
  wait "$driver_pid" || status=$?
  driver_pid=""
  [ "$status" -eq 0 ] || fail "the driver exited with status $status after quitting"
}
kill_driver() {
  kill -KILL "$driver_pid"
  local status=0
  # Without the shell's "Killed" notice.
  { wait "$driver_pid"; } 2>/dev/null || status=$?
  driver_pid=""
  exec 3>&- 4<&-
  [ "$status" -eq 137 ] || fail "the driver ended with $status instead of being killed"
}
start_cafe() {
  command_driver cafe
  expect "cafe "
  [ "$reply" = "cafe active=1 cleanup=1 error=" ] || fail "cafe mode did not start: $reply"
}
recovery_prompt="alert 上次的設定可能尚未還原 |"

# crash_during_cafe: cafe mode on, then SIGKILL; the process's holds leave with it, nothing else.
crash_during_cafe() {
  start_driver later
  expect "ready pending=0"
  start_cafe
  expect_desktop "$cafe_on" "cafe mode on"
  kill_driver
  expect_desktop "${cafe_on% holds=*} holds=" "after SIGKILL"
  expect_journal present "after SIGKILL"
}

# restart_and_restore EXPECTED: the next start accepts the recovery prompt.
restart_and_restore() {
  start_driver restore
  expect "ready "
  [[ $transcript == *"$recovery_prompt"*"-> 0"* ]] || fail "no recovery prompt was accepted: $transcript"
  [[ $transcript != *"部分設定仍需確認"* ]] || fail "the recovery reported problems: $transcript"
  [ "$reply" = "ready pending=0" ] || fail "the journal still lists leftovers after the recovery: $reply"
  expect_desktop "$1" "after the recovery"
  expect_journal absent "after the recovery"
  quit_driver
  expect_desktop "$1" "after quitting the recovering run"
}

scenarios_all() {
  echo "== 1. cafe mode on, then quit"
  expect_desktop "$untouched" "before anything"
  start_driver later
  expect "ready "
  [ "$reply" = "ready pending=0" ] || fail "a first start found leftovers: $reply"
  [[ $transcript != *alert* ]] || fail "a first start showed an alert: $transcript"
  command_driver "preset-appearance dark"
  expect "preset "
  [ "$reply" = "preset appearance=dark" ] || fail "the cafe preset kept another appearance: $reply"
  start_cafe
  expect_desktop "$cafe_on" "cafe mode on"
  expect_journal present "cafe mode on"
  quit_driver
  expect_desktop "$untouched" "after quitting"
  expect_journal absent "after quitting"

  echo "== 2. killed during cafe mode, recovered at the next start"
  crash_during_cafe
  # "Later" changes nothing and keeps the journal for the next start.
  start_driver later
  expect "ready "
  [[ $transcript == *"$recovery_prompt"*"-> 1"* ]] || fail "no recovery prompt at the restart: $transcript"
  [ "$reply" = "ready pending=1" ] || fail "answering later dropped the journal: $reply"
  expect_desktop "${cafe_on% holds=*} holds=" "recovery put off"
  quit_driver
  expect_desktop "${cafe_on% holds=*} holds=" "recovery put off, quit"
  expect_journal present "recovery put off, quit"
  restart_and_restore "$untouched"

  echo "== 3a. killed during cafe mode, light chosen by hand before the restart"
  crash_during_cafe
  gsettings set org.gnome.desktop.interface color-scheme prefer-light
  restart_and_restore "icons=1.0 scheme='prefer-light' Mute:no holds="
  gsettings reset org.gnome.desktop.interface color-scheme

  echo "== 3b. killed during cafe mode, the muted output's volume changed by hand before the restart"
  crash_during_cafe
  pactl set-sink-volume speakers 50%
  restart_and_restore "icons=1.0 scheme='default' Mute:yes holds="
  pactl set-sink-mute speakers 0
  pactl set-sink-volume speakers 100%
  expect_desktop "$untouched" "back to the start"
}

scenario_put_off() {
  echo "== killed during cafe mode, the recovery put off, cafe mode tried again"
  expect_desktop "$untouched" "before anything"
  start_driver later
  expect "ready "
  command_driver "preset-appearance dark"
  expect "preset appearance=dark"
  quit_driver
  crash_during_cafe
  start_driver later
  expect "ready pending=1"
  # The leftovers are the killed run's until the recovery prompt is accepted.
  command_driver cafe
  expect "cafe "
  [[ $reply == "cafe active=0 cleanup=0 error=上次設定尚未完成復原"* ]] || fail "cafe mode was not refused cleanly: $reply"
  expect_desktop "${cafe_on% holds=*} holds=" "cafe mode refused"
  quit_driver
  expect_desktop "${cafe_on% holds=*} holds=" "cafe mode refused, quit"
  restart_and_restore "$untouched"
}

if [ "$scenario" = all ]; then scenarios_all; else scenario_put_off; fi

# Sanitizer reports do not always change an exit status (UndefinedBehaviorSanitizer carries on).
! grep -E "runtime error:|ERROR: [A-Za-z]*Sanitizer" "$dir/driver.log" >/dev/null ||
  fail "the sanitizers reported errors"
if [ -n "${ZORVIK_E2E_SHOW_LOG:-}" ]; then sed 's/^/  driver: /' "$dir/driver.log"; fi
echo "PASS"
