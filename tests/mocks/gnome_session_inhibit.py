# SPDX-License-Identifier: GPL-3.0-or-later
'''org.gnome.SessionManager inhibitor mock template for python3-dbusmock.

Start it on the session bus (DBUS_SESSION_BUS_ADDRESS) and wait for its name:

    /usr/bin/python3 -m dbusmock --session -t tests/mocks/gnome_session_inhibit.py &
    gdbus wait --session --timeout 10 org.gnome.SessionManager

It offers org.gnome.SessionManager.Inhibit(s app_id, u toplevel_xid, s reason, u flags) -> u cookie,
Uninhibit(u cookie) and IsInhibited(u flags) -> b on /org/gnome/SessionManager (flags: 1 logout,
2 user switch, 4 suspend, 8 idle). Uninhibit of a cookie that is not held fails with
org.gnome.SessionManager.GeneralError, as gnome-session does.

Query the current inhibitions:

    gdbus call --session -d org.gnome.SessionManager -o /org/gnome/SessionManager \\
        -m org.freedesktop.DBus.Mock.GetInhibitions

Each entry has "sender", "app_id", "toplevel_xid" (u), "reason", "flags" (u) and "cookie" (u).
SetError/SetDelay take the method names "Inhibit" and "Uninhibit" (see inhibitor_registry.py).
A client's inhibitions end when the client leaves the bus.
'''

import os
import sys

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inhibitor_registry as registry  # noqa: E402
from inhibitor_registry import GetInhibitions, SetDelay, SetError  # noqa: E402,F401  (Mock methods)

BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False


def load(mock, _parameters):
    registry.setup(mock)


@dbus.service.method(MAIN_IFACE, in_signature='susu', out_signature='u', sender_keyword='sender')
def Inhibit(self, app_id, toplevel_xid, reason, flags, sender=None):
    registry.begin_call(self, 'Inhibit')
    cookie = registry.new_cookie(self)
    registry.add(self, sender, app_id=dbus.String(app_id), toplevel_xid=dbus.UInt32(toplevel_xid),
                 reason=dbus.String(reason), flags=dbus.UInt32(flags), cookie=cookie)
    return cookie


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
def Uninhibit(self, cookie):
    registry.begin_call(self, 'Uninhibit')
    if not registry.remove(self, lambda e: e['cookie'] == cookie):
        raise dbus.exceptions.DBusException('Unable to uninhibit: Invalid cookie',
                                            name='org.gnome.SessionManager.GeneralError')


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='b')
def IsInhibited(self, flags):
    return dbus.Boolean(any(e['flags'] & flags for e in self.inhibitions))
