# SPDX-License-Identifier: GPL-3.0-or-later
'''org.freedesktop.ScreenSaver idle inhibition mock template for python3-dbusmock.

Start it on the session bus (DBUS_SESSION_BUS_ADDRESS) and wait for its name:

    /usr/bin/python3 -m dbusmock --session -t tests/mocks/screensaver.py &
    gdbus wait --session --timeout 10 org.freedesktop.ScreenSaver

It offers org.freedesktop.ScreenSaver.Inhibit(s application_name, s reason_for_inhibit) -> u cookie
and UnInhibit(u cookie) on /org/freedesktop/ScreenSaver and on /ScreenSaver, as GNOME and KDE both
do. The parameter {"paths": [...]} limits the paths that answer (e.g. ["/ScreenSaver"] for older
implementations); a call on another path fails with org.freedesktop.DBus.Error.UnknownObject.
UnInhibit of a cookie that is not held fails with org.freedesktop.DBus.Error.InvalidArgs.

Query the current inhibitions (the Mock interface always lives on /org/freedesktop/ScreenSaver):

    gdbus call --session -d org.freedesktop.ScreenSaver -o /org/freedesktop/ScreenSaver \\
        -m org.freedesktop.DBus.Mock.GetInhibitions

Each entry has "sender", "application", "reason", "cookie" (u) and "path" (o, the object that was
called). SetError/SetDelay take the method names "Inhibit" and "UnInhibit" (see
inhibitor_registry.py). A client's inhibitions end when the client leaves the bus.
'''

import os
import sys

import dbus

from dbusmock import mockobject

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inhibitor_registry as registry  # noqa: E402
from inhibitor_registry import GetInhibitions, SetDelay, SetError  # noqa: E402,F401  (Mock methods)

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False

LEGACY_OBJ = '/ScreenSaver'


def load(mock, parameters):
    registry.setup(mock)
    mock.paths = [str(p) for p in parameters.get('paths', [MAIN_OBJ, LEGACY_OBJ])]
    if LEGACY_OBJ in mock.paths:
        mock.legacy_object = LegacyScreenSaver(mock.connection, LEGACY_OBJ)


def _inhibit(mock, path, application, reason, sender):
    if path not in mock.paths:
        raise dbus.exceptions.DBusException(f'No object at {path}', name='org.freedesktop.DBus.Error.UnknownObject')
    registry.begin_call(mock, 'Inhibit')
    cookie = registry.new_cookie(mock)
    registry.add(mock, sender, application=dbus.String(application), reason=dbus.String(reason),
                 cookie=cookie, path=dbus.ObjectPath(path))
    return cookie


def _uninhibit(mock, path, cookie):
    if path not in mock.paths:
        raise dbus.exceptions.DBusException(f'No object at {path}', name='org.freedesktop.DBus.Error.UnknownObject')
    registry.begin_call(mock, 'UnInhibit')
    if not registry.remove(mock, lambda e: e['cookie'] == cookie):
        raise dbus.exceptions.DBusException(f'Cookie {cookie} is not held', name='org.freedesktop.DBus.Error.InvalidArgs')


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='u', sender_keyword='sender')
def Inhibit(self, application, reason, sender=None):
    return _inhibit(self, MAIN_OBJ, application, reason, sender)


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
def UnInhibit(self, cookie):
    _uninhibit(self, MAIN_OBJ, cookie)


class LegacyScreenSaver(dbus.service.Object):
    '''The same interface on /ScreenSaver, sharing the main object's inhibitions.'''

    methods = {}  # dbusmock looks methods up here first, then falls back to dbus-python's table

    @dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='u', sender_keyword='sender')
    def Inhibit(self, application, reason, sender=None):
        return _inhibit(mockobject.objects[MAIN_OBJ], LEGACY_OBJ, application, reason, sender)

    @dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
    def UnInhibit(self, cookie):
        _uninhibit(mockobject.objects[MAIN_OBJ], LEGACY_OBJ, cookie)
