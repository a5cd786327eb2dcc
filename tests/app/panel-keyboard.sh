# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash disable=SC2154 # dump and log are the sourcing script's
# Using Zorvik's panel by keyboard in a desktop-session.sh session, sourced by bash scripts: what a
# screen reader would be told comes from the panel's accessibility dump (ZORVIK_PANEL_ACCESSIBILITY_DUMP),
# since a headless display has no accessibility bus. The script sets `dump` to that file and `log`
# to Zorvik's output and starts Zorvik with the dump on; open_panel sets panel_id, panel_x,
# panel_y, panel_w and panel_h.

count_lines() { grep -c "^$1"$'\t' "$dump" || true; }
more_lines_than() { (($(count_lines "$1") > $2)); }
# The fields of the last line of a kind: ROLE NAME VALUE GEOMETRY STATE.
last_line() { grep "^$1"$'\t' "$dump" | tail -n1 | cut -f2-; }
# The accessible tree written at the last open, one "ROLE<TAB>NAME<TAB>VALUE<TAB>X Y W H<TAB>STATE" a line.
last_tree() { awk '/^shown\t/ { tree = "" } /^node\t/ { sub(/^node\t/, ""); tree = tree $0 "\n" } END { printf "%s", tree }' "$dump"; }
# The shown object of that role and name (a closed section's controls are in the tree, invisible).
node() {
  last_tree | awk -F'\t' -v role="$1" -v name="$2" '$1 == role && $2 == name && $5 !~ /invisible/ { print; exit }'
}

open_panel() {
  local before icon_x icon_y
  before=$(count_lines shown)
  read -r icon_x icon_y < <(window_centre "$(tray_icon_window)")
  xdotool mousemove "$icon_x" "$icon_y" click 1
  session_wait 30 more_lines_than shown "$before" || { cat "$log" >&2; session_fail "the panel did not open"; }
  session_wait 10 panel_window >/dev/null || session_fail "the panel drew but no panel window is mapped"
  read -r panel_id panel_x panel_y panel_w panel_h < <(panel_window)
  echo "panel window $panel_id at $panel_x,$panel_y size ${panel_w}x$panel_h"
}

# Fails unless the accessible object described by $1 lies inside the panel window.
inside_panel() {
  local x y w h
  read -r x y w h < <(cut -f4 <<<"$1")
  ((w > 0 && h > 0 && x >= panel_x && y >= panel_y && x + w <= panel_x + panel_w && y + h <= panel_y + panel_h)) ||
    session_fail "\"$(cut -f2 <<<"$1")\" at $x,$y ${w}x$h is outside the panel"
}

# press KEY: sends a key to the focused panel and waits for the panel's line after it.
press() {
  local before
  before=$(count_lines key)
  xdotool key "$1"
  session_wait 10 more_lines_than key "$before" || session_fail "the panel saw no $1"
}

# tab_to ROLE NAME: Tab until the keyboard focus is on that object; prints the names passed on the way.
tab_to() {
  local i focus passed=()
  for ((i = 0; i < 60; i++)); do
    press Tab
    focus=$(last_line key)
    passed+=("$(cut -f2 <<<"$focus")")
    if [ "$(cut -f1 <<<"$focus")" = "$1" ] && [ "$(cut -f2 <<<"$focus")" = "$2" ]; then
      [[ $(cut -f5 <<<"$focus") == *focused* ]] || session_fail "\"$2\" has the focus but does not say so: $focus"
      inside_panel "$focus"
      echo "Tab order to $2: $(IFS='|'; echo "${passed[*]}")"
      return 0
    fi
  done
  session_fail "Tab never reached $1 \"$2\"; passed: $(IFS='|'; echo "${passed[*]}")"
}
