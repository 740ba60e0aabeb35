'''A BlueZ stand-in offering only the voice-call manager ("org.bluez.VoiceCall" at "/").

RegisterAgent is logged (GetCalls) and fails when the parameter "refuse" is true. The test
method org.bluez.Test.CallAgent(agent bus name, method, number) calls the agent's
org.bluez.VoiceCallAgent method as BlueZ would, from the owner of "org.bluez", and answers the
D-Bus error name of the reply, or "" when it succeeded.
'''

import dbus

BUS_NAME = 'org.bluez'
MAIN_OBJ = '/'
MAIN_IFACE = 'org.bluez.VoiceCall'
SYSTEM_BUS = True

CALL_AGENT = '''
try:
    agent = self.connection.get_object(args[0], '/com/korvo/Voicecall', introspect=False)
    method = getattr(agent, args[1])
    if args[1] == 'Dial':
        method(args[2], dbus_interface='org.bluez.VoiceCallAgent')
    else:
        method(dbus_interface='org.bluez.VoiceCallAgent')
    ret = ''
except dbus.exceptions.DBusException as e:
    ret = e.get_dbus_name()
'''


def load(mock, parameters):
    register = ''
    if parameters.get('refuse', False):
        register = "raise dbus.exceptions.DBusException('refused', name='org.bluez.Error.Failed')"
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterAgent', 'o', '', register),
        ('UnregisterAgent', 'o', '', ''),
    ])
    mock.AddMethod('org.bluez.Test', 'CallAgent', 'sss', 's', CALL_AGENT)
