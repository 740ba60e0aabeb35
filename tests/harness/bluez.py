'''The stock bluez5 template, with what KF5 BluezQt needs to start.

BluezQt looks for org.bluez.ProfileManager1 among the interfaces of /org/bluez in
GetManagedObjects; the stock template adds its methods but does not list it.
RefuseAdapterProperty(adapter, name) on the mock interface drops an adapter property, so that
setting it fails. Everything else (AddAdapter, AddDevice, PairDevice, RemoveAdapterWithDevices,
... on org.bluez.Mock) is the stock template's. Properties change with org.freedesktop.DBus.Properties.Set on the object,
which announces PropertiesChanged. CallAgent and AgentReply (see agentcaller.py) call the agent
from the owner of "org.bluez", as BlueZ does.
'''

import os
import sys

import dbus
import dbusmock
from dbusmock.templates import bluez5 as stock
from dbusmock.templates.bluez5 import *  # noqa: F401,F403 (the stock mock methods)
from dbusmock.templates.bluez5 import BUS_NAME, MAIN_OBJ, SYSTEM_BUS, IS_OBJECT_MANAGER, PROFILE_MANAGER_IFACE  # noqa: F401

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from agentcaller import AgentReply, CallAgent  # noqa: E402,F401 (test methods)


def load(mock, parameters):
    stock.load(mock, parameters)
    dbusmock.mockobject.objects['/org/bluez'].props[PROFILE_MANAGER_IFACE] = {}


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='ss', out_signature='')
def RefuseAdapterProperty(_self, device_name, name):
    '''Drops a property of the adapter, so that setting it fails (UnknownProperty).'''
    dbusmock.mockobject.objects['/org/bluez/' + device_name].props[stock.ADAPTER_IFACE].pop(name)
