'''An NFC daemon stand-in: owns "org.velmoraos.nfc.daemon" and sends the adapter's
TargetPresentChanged(b) through org.freedesktop.DBus.Mock.EmitSignal on "/".

The test method org.velmoraos.nfc.Test.CallAgent(agent bus name, method, content, title) calls
the shell's org.velmoraos.system_nfc method ("handleNfcTagUri", "handleNfcTagText",
"handleNfcTagSmartPoster" or "handleTargetPresentChanged") as the daemon would, and answers
"status N" or the D-Bus error name of the reply.
'''

import dbus

BUS_NAME = 'org.velmoraos.nfc.daemon'
MAIN_OBJ = '/'
MAIN_IFACE = 'org.velmoraos.nfc.Adapter'
SYSTEM_BUS = True

CALL_AGENT = '''
try:
    agent = self.connection.get_object(args[0], '/org/velmoraos/system_nfc', introspect=False)
    iface = 'org.velmoraos.system_nfc'
    if args[1] == 'handleNfcTagSmartPoster':
        status = agent.handleNfcTagSmartPoster(args[2], args[3], 'U', dbus.UInt32(0), dbus.Int32(0),
                                               dbus.Struct(('image/png', dbus.ByteArray(b'')), signature='say'),
                                               dbus_interface=iface, signature='sssui(say)')
    elif args[1] == 'handleTargetPresentChanged':
        agent.handleTargetPresentChanged(True, dbus_interface=iface, signature='b')
        status = 0
    else:
        status = getattr(agent, args[1])(args[2], dbus_interface=iface, signature='s')
    ret = 'status %d' % status
except dbus.exceptions.DBusException as e:
    ret = e.get_dbus_name()
'''


def load(mock, parameters):
    mock.AddMethod('org.velmoraos.nfc.Test', 'CallAgent', 'ssss', 's', CALL_AGENT)
