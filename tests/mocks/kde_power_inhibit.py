# SPDX-License-Identifier: GPL-3.0-or-later
'''org.freedesktop.PowerManagement.Inhibit mock template (KDE PowerDevil, Xfce) for python3-dbusmock.

Start it on the session bus (DBUS_SESSION_BUS_ADDRESS) and wait for its name:

    /usr/bin/python3 -m dbusmock --session -t tests/mocks/kde_power_inhibit.py &
    gdbus wait --session --timeout 10 org.freedesktop.PowerManagement

It offers org.freedesktop.PowerManagement.Inhibit.Inhibit(s application, s reason) -> u cookie,
UnInhibit(u cookie) and HasInhibit() -> b on /org/freedesktop/PowerManagement/Inhibit; an
inhibition there keeps the machine from suspending. UnInhibit of a cookie that is not held fails
with org.freedesktop.DBus.Error.InvalidArgs.

Query the current inhibitions:

    gdbus call --session -d org.freedesktop.PowerManagement -o /org/freedesktop/PowerManagement/Inhibit \\
        -m org.freedesktop.DBus.Mock.GetInhibitions

Each entry has "sender", "application", "reason" and "cookie" (u). SetError/SetDelay take the
method names "Inhibit" and "UnInhibit" (see inhibitor_registry.py). A client's inhibitions end when
the client leaves the bus.
'''

import os
import sys

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inhibitor_registry as registry  # noqa: E402
from inhibitor_registry import GetInhibitions, SetDelay, SetError  # noqa: E402,F401  (Mock methods)

BUS_NAME = 'org.freedesktop.PowerManagement'
MAIN_OBJ = '/org/freedesktop/PowerManagement/Inhibit'
MAIN_IFACE = 'org.freedesktop.PowerManagement.Inhibit'
SYSTEM_BUS = False


def load(mock, _parameters):
    registry.setup(mock)


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='u', sender_keyword='sender')
def Inhibit(self, application, reason, sender=None):
    registry.begin_call(self, 'Inhibit')
    cookie = registry.new_cookie(self)
    registry.add(self, sender, application=dbus.String(application), reason=dbus.String(reason), cookie=cookie)
    return cookie


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
def UnInhibit(self, cookie):
    registry.begin_call(self, 'UnInhibit')
    if not registry.remove(self, lambda e: e['cookie'] == cookie):
        raise dbus.exceptions.DBusException(f'Cookie {cookie} is not held', name='org.freedesktop.DBus.Error.InvalidArgs')


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='b')
def HasInhibit(self):
    return dbus.Boolean(bool(self.inhibitions))
