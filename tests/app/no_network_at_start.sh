#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A build without a feed endpoint makes no network request: Zorvik starts, as an ordinary user on a
# private session bus, under strace for a few seconds, and opens no Internet socket, asks no name
# service (nscd, systemd-resolved) and logs no feed line. Usage: no_network_at_start.sh ZORVIK
set -euo pipefail

zorvik=$1
for tool in strace dbus-run-session setpriv; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" "$work/config" "$work/data" "$work/cache"
chmod 700 "$work/runtime"
# The build folder may be closed to other users: the user runs a copy with its panel library.
mkdir "$work/bin"
cp "$zorvik" "$(dirname "$zorvik")/libzorvik-panel.so" "$work/bin/"
zorvik="$work/bin/$(basename "$zorvik")"

# Root runs the application as nobody, with folders of its own.
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$work/home" "$work/runtime" "$work/config" "$work/data" "$work/cache"
    chmod 755 "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi

env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS="detect_leaks=0" \
    strace -f -qq -e trace=socket,connect -o "$work/trace" \
    "${as_user[@]}" timeout -s TERM 6 dbus-run-session -- "$zorvik" >"$work/zorvik.log" 2>&1 || true

grep -q 'socket(AF_UNIX' "$work/trace" || { echo "strace saw nothing: $(head -5 "$work/trace")" >&2; exit 1; }
grep -q 'Zorvik' "$work/zorvik.log" || { echo "Zorvik did not start: $(cat "$work/zorvik.log")" >&2; exit 1; }
if grep -E 'socket\(AF_INET6?|resolve/io.systemd.Resolve' "$work/trace"; then
    echo "Zorvik reached for the network at start" >&2
    exit 1
fi
if grep -Ei 'oddlark|network_' "$work/zorvik.log"; then
    echo "a feed line was logged" >&2
    exit 1
fi
echo "no network request: $(grep -c 'socket(' "$work/trace") sockets, all local"
