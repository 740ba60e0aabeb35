#!/usr/bin/python3
"""A scripted device-lock service on the system bus for the security UI's tests.

Implements the service side of the device-lock library (platform/tavidevicelock): inputs
register, the security code "1234" is correct, permission requests wait for the test. Driven
through "/Control" (interface test.Control): StartAuthentication(), Unavailable(error),
Grant(method), Abort(), Log() (what clients did, in order; codes are never recorded).
Grant and Abort answer the latest permission request by its number. Pause() holds the answers
back instead of sending them; Resume() sends what was held and returns once the client has
taken each, so a test can let an answer arrive after the client moved on.
"""
import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = 'org.velmoraos.devicelock'
IFACE = 'org.velmoraos.devicelock'
CLIENT = 'org.velmoraos.devicelock.Client'

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SystemBus()
state = {'input': None, 'authenticator': None, 'request': 0, 'log': [], 'attempts': 3,
         'paused': False, 'held': []}


def call(target, method, signature, arguments):
    sender, path = target
    bus.call_async(sender, path, CLIENT, method, signature, arguments, lambda *a: None, lambda e: None)


def answer(method, signature, arguments):
    if state['paused']:
        state['held'].append((state['authenticator'], method, signature, arguments))
    else:
        call(state['authenticator'], method, signature, arguments)


class Service(dbus.service.Object):
    @dbus.service.method(IFACE, in_signature='oi', sender_keyword='sender')
    def RegisterAuthenticationInput(self, path, input_type, sender=None):
        state['input'] = (sender, path)
        state['log'].append('register %d' % input_type)

    @dbus.service.method(IFACE, in_signature='o')
    def UnregisterAuthenticationInput(self, path):
        state['log'].append('unregister')

    @dbus.service.method(IFACE, in_signature='ob')
    def SetInputActive(self, path, active):
        state['log'].append('active %s' % bool(active))

    @dbus.service.method(IFACE, in_signature='os')
    def EnterSecurityCode(self, path, code):
        if code == '1234':
            state['log'].append('code accepted')
            call(state['input'], 'AuthenticationEnded', 'b', (True,))
            return
        state['attempts'] -= 1
        state['log'].append('code rejected')
        call(state['input'], 'Feedback', 'ia{sv}',
             (1, dbus.Dictionary({'attemptsRemaining': dbus.Int32(state['attempts'])}, signature='sv')))

    @dbus.service.method(IFACE, in_signature='o')
    def CancelInput(self, path):
        state['log'].append('input cancelled')
        call(state['input'], 'AuthenticationEnded', 'b', (False,))

    @dbus.service.method(IFACE, in_signature='ousa{sv}u', sender_keyword='sender')
    def RequestPermission(self, path, request, message, properties, methods, sender=None):
        state['authenticator'] = (sender, path)
        state['request'] = request
        pid = properties.get('authenticatingPid', 0)
        state['log'].append('permission %s methods %d pid %d' % (message, methods, pid))

    @dbus.service.method(IFACE, in_signature='ou')
    def CancelPermission(self, path, request):
        state['log'].append('permission cancelled' if request == state['request'] else 'cancelled unknown request')


class Control(dbus.service.Object):
    @dbus.service.method('test.Control')
    def StartAuthentication(self):
        call(state['input'], 'AuthenticationStarted', 'ia{sv}', (0, dbus.Dictionary({}, signature='sv')))

    @dbus.service.method('test.Control', in_signature='i')
    def Unavailable(self, error):
        call(state['input'], 'AuthenticationUnavailable', 'i', (error,))

    @dbus.service.method('test.Control', in_signature='u')
    def Grant(self, method):
        answer('PermissionGranted', 'uu', (state['request'], method))

    @dbus.service.method('test.Control')
    def Abort(self):
        answer('Aborted', 'u', (state['request'],))

    @dbus.service.method('test.Control')
    def Pause(self):
        state['paused'] = True

    @dbus.service.method('test.Control')
    def Resume(self):
        state['paused'] = False
        held, state['held'] = state['held'], []
        for target, method, signature, arguments in held:
            sender, path = target
            bus.call_blocking(sender, path, CLIENT, method, signature, arguments)

    @dbus.service.method('test.Control', out_signature='as')
    def Log(self):
        return dbus.Array(state['log'], signature='s')


Service(bus, '/devicelock')
Control(bus, '/Control')
name = dbus.service.BusName(NAME, bus)
print(bus.get_unique_name(), flush=True)
GLib.MainLoop().run()
