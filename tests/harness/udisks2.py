'''UDisks2 stand-in: the object manager at /org/freedesktop/UDisks2 on the system bus.

AddDevice(path, interfaces) announces an object with its interfaces and properties (a{sa{sv}})
through InterfacesAdded; RemoveDevice(path) withdraws it through InterfacesRemoved.
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.DBus.ObjectManager'
SYSTEM_BUS = True


def load(mock, parameters):
    mock.devices = {}
    mock.AddMethod(MAIN_IFACE, 'GetManagedObjects', '', 'a{oa{sa{sv}}}',
                   'ret = dbus.Dictionary(self.devices, signature="oa{sa{sv}}")')


@dbus.service.method(MOCK_IFACE, in_signature='oa{sa{sv}}', out_signature='')
def AddDevice(self, path, interfaces):
    self.devices[path] = interfaces
    self.EmitSignal(MAIN_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [path, interfaces])


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def RemoveDevice(self, path):
    interfaces = self.devices.pop(path, {})
    self.EmitSignal(MAIN_IFACE, 'InterfacesRemoved', 'oas',
                    [path, dbus.Array(list(interfaces.keys()), signature='s')])
