'''An OBEX daemon stand-in ("org.bluez.obex" on the session bus) for KF5 BluezQt's agent.

The stock bluez5-obex template exports the wrong agent manager interface; this one offers
org.bluez.obex.AgentManager1 (RegisterAgent o, UnregisterAgent o; logged, GetCalls) and
org.bluez.obex.Client1 on /org/bluez/obex, as BluezQt expects. Test methods on the mock
interface:
- AddPush(session, destination, name, type, size) -> transfer path: an incoming push, i.e. a
  server session object (announced with InterfacesAdded) and its queued transfer;
- SetTransferStatus(transfer path, status): "queued", "active", "complete" or "error", with
  PropertiesChanged;
- SetTransferred(transfer path, bytes): progress, with PropertiesChanged.
- CallAgent and AgentReply (see agentcaller.py): a call of the agent's org.bluez.obex.Agent1
  methods from the owner of "org.bluez.obex", as the daemon makes it.
'''

import os
import sys

import dbus

import dbusmock
from dbusmock import OBJECT_MANAGER_IFACE

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from agentcaller import AgentReply, CallAgent  # noqa: E402,F401 (test methods)

BUS_NAME = 'org.bluez.obex'
MAIN_OBJ = '/'
SYSTEM_BUS = False
IS_OBJECT_MANAGER = True

MANAGER_PATH = '/org/bluez/obex'
SESSION_IFACE = 'org.bluez.obex.Session1'
TRANSFER_IFACE = 'org.bluez.obex.Transfer1'


def load(mock, _parameters):
    mock.AddObject(MANAGER_PATH, 'org.bluez.obex.AgentManager1', {}, [
        ('RegisterAgent', 'o', '', ''),
        ('UnregisterAgent', 'o', '', ''),
    ])
    manager = dbusmock.mockobject.objects[MANAGER_PATH]
    manager.AddMethods('org.bluez.obex.Client1', [
        ('CreateSession', 'sa{sv}', 'o', 'raise dbus.exceptions.DBusException("no", name="org.bluez.obex.Error.Failed")'),
        ('RemoveSession', 'o', '', ''),
    ])
    manager.props['org.bluez.obex.Client1'] = {}


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='sssst', out_signature='o')
def AddPush(self, session, destination, name, mime_type, size):
    session_path = MANAGER_PATH + '/server/' + session
    if session_path not in dbusmock.mockobject.objects:
        session_props = {
            'Source': dbus.String('00:01:02:03:04:05', variant_level=1),
            'Destination': dbus.String(destination, variant_level=1),
            'Channel': dbus.Byte(9, variant_level=1),
            'Target': dbus.String('00001105-0000-1000-8000-00805f9b34fb', variant_level=1),
            'Root': dbus.String('/tmp', variant_level=1),
        }
        self.AddObject(session_path, SESSION_IFACE, session_props, [])
        self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                        [dbus.ObjectPath(session_path), {SESSION_IFACE: session_props}])
    number = 0
    while session_path + '/transfer' + str(number) in dbusmock.mockobject.objects:
        number += 1
    path = session_path + '/transfer' + str(number)
    props = {
        'Status': dbus.String('queued', variant_level=1),
        'Session': dbus.ObjectPath(session_path, variant_level=1),
        'Name': dbus.String(name, variant_level=1),
        'Type': dbus.String(mime_type, variant_level=1),
        'Time': dbus.UInt64(0, variant_level=1),
        'Size': dbus.UInt64(size, variant_level=1),
        'Transferred': dbus.UInt64(0, variant_level=1),
        'Filename': dbus.String('', variant_level=1),
    }
    self.AddObject(path, TRANSFER_IFACE, props, [
        ('Cancel', '', '', 'self.Set("%s", "Status", dbus.String("error", variant_level=1))' % TRANSFER_IFACE),
        ('Suspend', '', '', ''),
        ('Resume', '', '', ''),
    ])
    return path


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='ss', out_signature='')
def SetTransferStatus(_self, path, status):
    dbusmock.mockobject.objects[path].Set(TRANSFER_IFACE, 'Status', dbus.String(status, variant_level=1))


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='st', out_signature='')
def SetTransferred(_self, path, transferred):
    dbusmock.mockobject.objects[path].Set(TRANSFER_IFACE, 'Transferred', dbus.UInt64(transferred, variant_level=1))
