# SPDX-License-Identifier: GPL-3.0-or-later
'''org.kde.StatusNotifierWatcher mock template for python3-dbusmock: a StatusNotifierItem tray.

    /usr/bin/python3 -m dbusmock --session -t tests/app/status_notifier_watcher.py &
    gdbus wait --session --timeout 10 org.kde.StatusNotifierWatcher

The object /StatusNotifierWatcher has the properties IsStatusNotifierHostRegistered (true, or the
parameter {"host": false} for a watcher whose tray has not started yet),
RegisteredStatusNotifierItems and ProtocolVersion, and the methods RegisterStatusNotifierItem(s)
and RegisterStatusNotifierHost(s), which emit StatusNotifierItemRegistered(s) and
StatusNotifierHostRegistered() as a real watcher does. A tray coming up later:

    gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \\
        -m org.kde.StatusNotifierWatcher.RegisterStatusNotifierHost org.kde.StatusNotifierHost-1

Registered items are "<sender>" (the service name given) and can be read back with
org.freedesktop.DBus.Mock.GetMethodCalls('RegisterStatusNotifierItem').
'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(parameters.get('host', True)),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
        'ProtocolVersion': dbus.Int32(0),
    })
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '',
         'items = list(self.Get("%s", "RegisteredStatusNotifierItems")) + [args[0]]\n'
         'self.Set("%s", "RegisteredStatusNotifierItems", dbus.Array(items, signature="s"))\n'
         'self.EmitSignal("%s", "StatusNotifierItemRegistered", "s", [args[0]])'
         % (MAIN_IFACE, MAIN_IFACE, MAIN_IFACE)),
        ('RegisterStatusNotifierHost', 's', '',
         'self.Set("%s", "IsStatusNotifierHostRegistered", dbus.Boolean(True))\n'
         'self.EmitSignal("%s", "StatusNotifierHostRegistered", "", [])' % (MAIN_IFACE, MAIN_IFACE)),
    ])
