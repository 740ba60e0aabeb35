'''The stock ofono template, plus modems of any oFono type and their removal.

The stock AddModem ignores its properties and always announces a "hardware" modem. This
template adds:
- AddModemOfType(name, type): a powered modem of that oFono type (a Bluetooth hands-free
  modem is "hfp") with a SIM manager whose SIM is present, announced with ModemAdded;
- RemoveModem(name): the modem and its sub-objects go, announced with ModemRemoved.
'''

import dbus

import dbusmock
from dbusmock.templates import ofono as stock
from dbusmock.templates.ofono import BUS_NAME, MAIN_IFACE, MAIN_OBJ, SYSTEM_BUS, AddModem, Dial, HangupAll  # noqa: F401


def load(mock, parameters):
    stock.load(mock, parameters)


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='ss', out_signature='s')
def AddModemOfType(self, name, modem_type):
    path = '/' + name
    self.AddObject(path, 'org.ofono.Modem',
                   {
                       'Online': dbus.Boolean(True, variant_level=1),
                       'Powered': dbus.Boolean(True, variant_level=1),
                       'Type': dbus.String(modem_type, variant_level=1),
                       'Name': dbus.String(name, variant_level=1),
                       'Interfaces': dbus.Array(['org.ofono.SimManager'], signature='s', variant_level=1),
                   },
                   [
                       ('GetProperties', '', 'a{sv}', 'ret = self.GetAll("org.ofono.Modem")'),
                       ('SetProperty', 'sv', '', 'self.Set("org.ofono.Modem", args[0], args[1]); '
                                                 'self.EmitSignal("org.ofono.Modem", "PropertyChanged",'
                                                 ' "sv", [args[0], args[1]])'),
                   ])
    obj = dbusmock.mockobject.objects[path]
    obj.name = name
    stock.add_simmanager_api(self, obj)
    self.modems.append(path)
    props = obj.GetAll('org.ofono.Modem', dbus_interface=dbus.PROPERTIES_IFACE)
    self.EmitSignal(MAIN_IFACE, 'ModemAdded', 'oa{sv}', [path, props])
    return path


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='s', out_signature='')
def RemoveModem(self, name):
    path = '/' + name
    self.modems.remove(path)
    for child in [p for p in dbusmock.mockobject.objects if p == path or p.startswith(path + '/')]:
        self.RemoveObject(child)
    self.EmitSignal(MAIN_IFACE, 'ModemRemoved', 'o', [path])
