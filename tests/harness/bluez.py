'''The stock bluez5 template, with what KF5 BluezQt needs to start.

BluezQt looks for org.bluez.ProfileManager1 among the interfaces of /org/bluez in
GetManagedObjects; the stock template adds its methods but does not list it. Everything else
(AddAdapter, AddDevice, ConnectDevice, DisconnectDevice, PairDevice, RemoveAdapter, ...) is the
stock template's. Properties change with org.freedesktop.DBus.Properties.Set on the object,
which announces PropertiesChanged.
'''

import dbusmock
from dbusmock.templates import bluez5 as stock
from dbusmock.templates.bluez5 import *  # noqa: F401,F403 (the stock mock methods)
from dbusmock.templates.bluez5 import BUS_NAME, MAIN_OBJ, SYSTEM_BUS, IS_OBJECT_MANAGER, PROFILE_MANAGER_IFACE  # noqa: F401


def load(mock, parameters):
    stock.load(mock, parameters)
    dbusmock.mockobject.objects['/org/bluez'].props[PROFILE_MANAGER_IFACE] = {}
