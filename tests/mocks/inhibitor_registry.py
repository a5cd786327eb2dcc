# SPDX-License-Identifier: GPL-3.0-or-later
'''Bookkeeping shared by the inhibit service mocks in this directory (not a template itself).

A mock template calls setup(mock) in its load() and imports the three org.freedesktop.DBus.Mock
methods below into its own namespace, which makes dbusmock export them:

    GetInhibitions() -> aa{sv}       the inhibitions held right now, one dict per inhibition; every
                                      dict has "sender" (the client's unique name) plus the fields
                                      the template documents
    SetError(s method, s error)      from now on `method` fails with the D-Bus error name `error`
                                      ('' makes it work again)
    SetDelay(s method, d seconds)    from now on `method` sleeps that long before it answers

Like the real services, a mock drops every inhibition of a client whose unique name leaves the bus
(the client quit, crashed or was killed).
'''

import time

import dbus

from dbusmock import MOCK_IFACE


def setup(mock, on_dropped=None):
    '''Starts the bookkeeping on the template's main object.

    on_dropped(entry) runs for every inhibition that ends because its client left the bus.
    '''
    mock.inhibitions = []
    mock.failures = {}
    mock.delays = {}
    mock.next_cookie = 1
    mock.on_dropped = on_dropped

    def name_owner_changed(name, _old_owner, new_owner):
        if name.startswith(':') and not new_owner:
            for entry in remove(mock, lambda e: e['sender'] == name):
                if mock.on_dropped:
                    mock.on_dropped(entry)

    mock.connection.add_signal_receiver(name_owner_changed,
                                        signal_name='NameOwnerChanged',
                                        dbus_interface='org.freedesktop.DBus',
                                        bus_name='org.freedesktop.DBus',
                                        path='/org/freedesktop/DBus')


def begin_call(mock, method):
    '''Applies what SetDelay and SetError asked for `method`; call it first in every service method.'''
    delay = mock.delays.get(method, 0)
    if delay > 0:
        time.sleep(delay)
    error = mock.failures.get(method)
    if error:
        raise dbus.exceptions.DBusException(f'{method} failed as the test asked', name=error)


def new_cookie(mock):
    cookie = mock.next_cookie
    mock.next_cookie += 1
    return dbus.UInt32(cookie)


def add(mock, sender, **fields):
    '''Records one inhibition; field values must be D-Bus typed (dbus.UInt32, dbus.ObjectPath, ...).'''
    entry = {'sender': dbus.String(sender), **fields}
    mock.inhibitions.append(entry)
    return entry


def remove(mock, predicate):
    '''Forgets the inhibitions that match and returns them.'''
    gone = [e for e in mock.inhibitions if predicate(e)]
    mock.inhibitions = [e for e in mock.inhibitions if not predicate(e)]
    return gone


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='aa{sv}')
def GetInhibitions(self):
    return dbus.Array([dbus.Dictionary(e, signature='sv') for e in self.inhibitions], signature='a{sv}')


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def SetError(self, method, error):
    if error:
        self.failures[method] = str(error)
    else:
        self.failures.pop(method, None)


@dbus.service.method(MOCK_IFACE, in_signature='sd', out_signature='')
def SetDelay(self, method, seconds):
    self.delays[method] = float(seconds)
