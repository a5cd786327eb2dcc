# SPDX-License-Identifier: GPL-3.0-or-later
'''xdg-desktop-portal Inhibit mock template for python3-dbusmock.

Start it on the session bus (DBUS_SESSION_BUS_ADDRESS) and wait for its name:

    /usr/bin/python3 -m dbusmock --session -t tests/mocks/portal_inhibit.py &
    gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop

It offers org.freedesktop.portal.Inhibit.Inhibit(s window, u flags, a{sv} options) -> o handle on
/org/freedesktop/portal/desktop. Each inhibition gets a request object at the returned handle
(/org/freedesktop/portal/desktop/request/SENDER/TOKEN, TOKEN from the "handle_token" option) whose
org.freedesktop.portal.Request.Close() ends it; after answering, the request emits Response(0, {})
as the real portal does once its backend has acted. Flags outside 1|2|4|8 fail with
org.freedesktop.portal.Error.InvalidArgument.

SetResponse(u response) on the Mock interface makes later requests answer Response(response, {})
instead; a non-zero response (1 cancelled, 2 failed) also ends the inhibition and removes the
request, as when the portal's backend could not inhibit after Inhibit had already answered.
SetResponseDelay(d seconds) makes later requests send their Response that long after answering
(a slow portal backend).

Query the current inhibitions:

    gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop \\
        -m org.freedesktop.DBus.Mock.GetInhibitions

Each entry has "sender", "window", "flags" (u), "reason" (the "reason" option, '' when absent) and
"handle" (o). SetError/SetDelay take the method names "Inhibit" and "Close" (see
inhibitor_registry.py). A client's inhibitions and their request objects go away when the client
leaves the bus.
'''

import os
import random
import sys

import dbus

from dbusmock import MOCK_IFACE, mockobject
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inhibitor_registry as registry  # noqa: E402
from inhibitor_registry import GetInhibitions, SetDelay, SetError  # noqa: E402,F401  (Mock methods)

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Inhibit'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
ALL_FLAGS = 1 | 2 | 4 | 8


def load(mock, _parameters):
    registry.setup(mock, on_dropped=lambda entry: _remove_request(mock, entry['handle']))
    mock.response = 0
    mock.response_delay = 0.0
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(3)})


def _remove_request(mock, handle):
    if handle in mockobject.objects:
        mock.RemoveObject(handle)


def _close(request):
    mock = mockobject.objects[MAIN_OBJ]
    registry.begin_call(mock, 'Close')
    registry.remove(mock, lambda e: e['handle'] == request.path)
    _remove_request(mock, request.path)


def _emit_response(handle):
    mock = mockobject.objects[MAIN_OBJ]
    request = mockobject.objects.get(handle)
    if request is not None:
        request.EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                           [dbus.UInt32(mock.response), dbus.Dictionary({}, signature='sv')])
        if mock.response != 0:
            registry.remove(mock, lambda e: e['handle'] == handle)
            _remove_request(mock, handle)
    return False


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetResponse(self, response):
    self.response = int(response)


@dbus.service.method(MOCK_IFACE, in_signature='d', out_signature='')
def SetResponseDelay(self, seconds):
    self.response_delay = float(seconds)


@dbus.service.method(MAIN_IFACE, in_signature='sua{sv}', out_signature='o', sender_keyword='sender')
def Inhibit(self, window, flags, options, sender=None):
    registry.begin_call(self, 'Inhibit')
    if flags & ~ALL_FLAGS:
        raise dbus.exceptions.DBusException('Invalid flags', name='org.freedesktop.portal.Error.InvalidArgument')

    token = str(options.get('handle_token', f't{random.randrange(1 << 30)}'))
    handle = f'{MAIN_OBJ}/request/{sender[1:].replace(".", "_")}/{token}'
    while handle in mockobject.objects:  # the real portal also never reuses a live handle
        handle += '_'
    handle = dbus.ObjectPath(handle)

    registry.add(self, sender, window=dbus.String(window), flags=dbus.UInt32(flags),
                 reason=dbus.String(options.get('reason', '')), handle=handle)
    self.AddObject(handle, REQUEST_IFACE, {}, [('Close', '', '', _close)])
    if self.response_delay > 0:
        GLib.timeout_add(int(self.response_delay * 1000), _emit_response, handle)
    else:
        GLib.idle_add(_emit_response, handle)
    return handle
