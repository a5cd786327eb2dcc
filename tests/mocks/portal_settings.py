# SPDX-License-Identifier: GPL-3.0-or-later
'''xdg-desktop-portal Settings mock template for python3-dbusmock: the appearance namespace.

Start it on the session bus and wait for its name:

    /usr/bin/python3 -m dbusmock --session -t tests/mocks/portal_settings.py -p '{"color-scheme": 1}' &
    gdbus wait --session --timeout 10 org.freedesktop.portal.Desktop

org.freedesktop.portal.Settings.Read(s namespace, s key) -> v on /org/freedesktop/portal/desktop
answers "org.freedesktop.appearance" "color-scheme" as the real portal does, a variant holding the
uint32's variant (0 no preference, 1 dark, 2 light); without a "color-scheme" parameter, and for
any other key, it fails with org.freedesktop.portal.Error.NotFound. With "read-delay" (seconds) in
the parameters Read answers that much later, blocking the mock meanwhile.

SetColorScheme(u value) on the Mock interface changes the value and emits
SettingChanged("org.freedesktop.appearance", "color-scheme", <value>), as the portal does when the
user switches the desktop's style.
'''

import time

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False

NAMESPACE = 'org.freedesktop.appearance'
KEY = 'color-scheme'


def load(mock, parameters):
    mock.color_scheme = parameters.get('color-scheme')
    mock.read_delay = float(parameters.get('read-delay', 0))
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(2)})


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='v')
def Read(self, namespace, key):
    if self.read_delay:
        time.sleep(self.read_delay)
    if namespace != NAMESPACE or key != KEY or self.color_scheme is None:
        raise dbus.exceptions.DBusException(f'Requested setting {namespace} {key} not found',
                                            name='org.freedesktop.portal.Error.NotFound')
    return dbus.UInt32(self.color_scheme, variant_level=2)


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetColorScheme(self, value):
    self.color_scheme = int(value)
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv',
                    [NAMESPACE, KEY, dbus.UInt32(value, variant_level=1)])
