# SPDX-License-Identifier: GPL-3.0-or-later
'''GNOME Shell's extension service (org.gnome.Shell.Extensions on /org/gnome/Shell of org.gnome.Shell)
as a python3-dbusmock template.

Start it on the session bus (DBUS_SESSION_BUS_ADDRESS) and wait for its name:

    /usr/bin/python3 -m dbusmock --session -t tests/mocks/gnome_shell_extensions.py \\
        -p '{"extensions": {"ding@rastersoft.com": 2}}' &
    gdbus wait --session --timeout 10 org.gnome.Shell

"extensions" maps each installed uuid to its state: 1 enabled, 2 disabled, 3 error, 4 out of date,
6 initialized. Query it as the shell would answer:

    gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \\
        -m org.gnome.Shell.Extensions.GetExtensionInfo ding@rastersoft.com

An unknown uuid gets an empty dictionary; EnableExtension and DisableExtension return false for it.
As in the shell, an extension in state 3 or 4 stays there when enabled. Change the installed set
with the Mock interface: SetExtensionState(s uuid, d state, s error) and RemoveExtension(s uuid).
Calls are logged as usual (org.freedesktop.DBus.Mock.GetMethodCalls).
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.gnome.Shell'
MAIN_OBJ = '/org/gnome/Shell'
MAIN_IFACE = 'org.gnome.Shell.Extensions'
SYSTEM_BUS = False

ENABLED = 1.0
DISABLED = 2.0
STUCK = (3.0, 4.0)
USER_EXTENSION = 2.0


def extension_info(self, uuid):
    extension = self.extensions.get(uuid)
    if extension is None:
        return dbus.Dictionary({}, signature='sv')
    return dbus.Dictionary({
        'uuid': dbus.String(uuid),
        'name': dbus.String(uuid.split('@')[0]),
        'type': dbus.Double(USER_EXTENSION),
        # JavaScript numbers: the shell sends every number as a double.
        'state': dbus.Double(extension['state']),
        'enabled': dbus.Boolean(extension['enabled']),
        'error': dbus.String(extension['error']),
        'path': dbus.String('/usr/share/gnome-shell/extensions/' + uuid),
        'hasPrefs': dbus.Boolean(False),
    }, signature='sv')


def list_extensions(self):
    return dbus.Dictionary({uuid: extension_info(self, uuid) for uuid in self.extensions}, signature='sa{sv}')


def enable_extension(self, uuid):
    extension = self.extensions.get(uuid)
    if extension is None:
        return dbus.Boolean(False)
    extension['enabled'] = True
    if extension['state'] not in STUCK:
        extension['state'] = ENABLED
    return dbus.Boolean(True)


def disable_extension(self, uuid):
    extension = self.extensions.get(uuid)
    if extension is None:
        return dbus.Boolean(False)
    extension['enabled'] = False
    if extension['state'] == ENABLED:
        extension['state'] = DISABLED
    return dbus.Boolean(True)


def load(mock, parameters):
    mock.extensions = {}
    for uuid, state in parameters.get('extensions', {}).items():
        mock.extensions[uuid] = {'state': float(state), 'enabled': float(state) == ENABLED, 'error': ''}
    mock.extension_info = extension_info
    mock.list_extensions = list_extensions
    mock.enable_extension = enable_extension
    mock.disable_extension = disable_extension

    mock.AddMethods(MAIN_IFACE, [
        ('ListExtensions', '', 'a{sa{sv}}', 'ret = self.list_extensions(self)'),
        ('GetExtensionInfo', 's', 'a{sv}', 'ret = self.extension_info(self, args[0])'),
        ('EnableExtension', 's', 'b', 'ret = self.enable_extension(self, args[0])'),
        ('DisableExtension', 's', 'b', 'ret = self.disable_extension(self, args[0])'),
    ])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'ShellVersion': dbus.String(parameters.get('ShellVersion', '43.9')),
        'UserExtensionsEnabled': dbus.Boolean(True),
    }, signature='sv'))


@dbus.service.method(MOCK_IFACE, in_signature='sds', out_signature='')
def SetExtensionState(self, uuid, state, error):
    '''Installs uuid if needed and puts it into state, with error as its error text.'''
    self.extensions[uuid] = {'state': float(state), 'enabled': float(state) == ENABLED, 'error': error}


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def RemoveExtension(self, uuid):
    '''Uninstalls uuid.'''
    self.extensions.pop(uuid, None)
