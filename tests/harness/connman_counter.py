'''A ConnMan stand-in offering only the counter registration of net.connman.Manager at "/".

RegisterCounter(o, u, u) and UnregisterCounter(o) are logged (GetCalls); RegisterCounter fails
when the parameter "refuse" is true. The test method
net.connman.Test.CallCounter(counter bus name, counter path, method, service, home, roaming)
calls the counter's net.connman.Counter method ("Usage" or "Release") as ConnMan would, from the
owner of "net.connman", and answers the D-Bus error name of the reply, or "" on success.
'''

import dbus

BUS_NAME = 'net.connman'
MAIN_OBJ = '/'
MAIN_IFACE = 'net.connman.Manager'
SYSTEM_BUS = True

CALL_COUNTER = '''
try:
    counter = self.connection.get_object(args[0], args[1], introspect=False)
    if args[2] == 'Usage':
        counter.Usage(args[3], args[4], args[5], dbus_interface='net.connman.Counter', signature='oa{sv}a{sv}')
    else:
        counter.Release(dbus_interface='net.connman.Counter')
    ret = ''
except dbus.exceptions.DBusException as e:
    ret = e.get_dbus_name()
'''


def load(mock, parameters):
    register = ''
    if parameters.get('refuse', False):
        register = "raise dbus.exceptions.DBusException('no counters', name='net.connman.Error.Failed')"
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterCounter', 'ouu', '', register),
        ('UnregisterCounter', 'o', '', ''),
    ])
    mock.AddMethod('net.connman.Test', 'CallCounter', 'sosoa{sv}a{sv}', 's', CALL_COUNTER)
