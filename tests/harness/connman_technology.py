'''A ConnMan stand-in offering its technologies (net.connman.Manager at "/").

Parameters: "technologies" (list of types present at start, default ["bluetooth"]) and
"powered" (types powered at start). Technologies live at /net/connman/technology/<type> with
GetProperties and SetProperty; SetProperty("Powered", b) stores the value and announces it
with PropertyChanged, and fails with net.connman.Error.Failed while the mock's "refuse power"
flag is set. Test methods on the mock interface:
- AddTechnology(type, powered): announced with TechnologyAdded;
- RemoveTechnology(type): announced with TechnologyRemoved;
- SetRefusePower(refuse): SetProperty("Powered", ...) fails from now on when true.
'''

import dbus

import dbusmock

BUS_NAME = 'net.connman'
MAIN_OBJ = '/'
MAIN_IFACE = 'net.connman.Manager'
SYSTEM_BUS = True

TECHNOLOGY_IFACE = 'net.connman.Technology'
PREFIX = '/net/connman/technology/'

SET_PROPERTY = '''
if args[0] == 'Powered' and objects['/'].refuse_power:
    raise dbus.exceptions.DBusException('refused', name='net.connman.Error.Failed')
self.props['%s'][args[0]] = args[1]
self.EmitSignal('%s', 'PropertyChanged', 'sv', [args[0], args[1]])
''' % (TECHNOLOGY_IFACE, TECHNOLOGY_IFACE)


def technology_properties(technology_type, powered):
    return {
        'Name': dbus.String(technology_type.capitalize(), variant_level=1),
        'Type': dbus.String(technology_type, variant_level=1),
        'Powered': dbus.Boolean(powered, variant_level=1),
        'Connected': dbus.Boolean(False, variant_level=1),
        'Tethering': dbus.Boolean(False, variant_level=1),
    }


def add_technology(mock, technology_type, powered):
    path = PREFIX + technology_type
    mock.AddObject(path, TECHNOLOGY_IFACE, technology_properties(technology_type, powered), [
        ('GetProperties', '', 'a{sv}', 'ret = self.props["%s"]' % TECHNOLOGY_IFACE),
        ('SetProperty', 'sv', '', SET_PROPERTY),
        ('Scan', '', '', ''),
    ])
    return path


def load(mock, parameters):
    mock.refuse_power = False
    powered = parameters.get('powered', [])
    for technology_type in parameters.get('technologies', ['bluetooth']):
        add_technology(mock, technology_type, technology_type in powered)
    mock.AddMethod(MAIN_IFACE, 'GetTechnologies', '', 'a(oa{sv})',
                   'ret = [(dbus.ObjectPath(p), o.props["%s"]) for p, o in objects.items() '
                   'if p.startswith("%s")]' % (TECHNOLOGY_IFACE, PREFIX))
    mock.AddMethod(MAIN_IFACE, 'GetProperties', '', 'a{sv}', 'ret = {}')


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='sb', out_signature='')
def AddTechnology(self, technology_type, powered):
    path = add_technology(self, technology_type, powered)
    self.EmitSignal(MAIN_IFACE, 'TechnologyAdded', 'oa{sv}',
                    [dbus.ObjectPath(path), technology_properties(technology_type, powered)])


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='s', out_signature='')
def RemoveTechnology(self, technology_type):
    path = PREFIX + technology_type
    self.RemoveObject(path)
    self.EmitSignal(MAIN_IFACE, 'TechnologyRemoved', 'o', [dbus.ObjectPath(path)])


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='b', out_signature='')
def SetRefusePower(self, refuse):
    self.refuse_power = refuse
