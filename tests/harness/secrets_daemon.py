#!/usr/bin/python3
"""A scripted secrets daemon for the security UI's tests.

Owns the discovery name on the session bus (unless --no-name) and answers peerToPeerAddress with
the address of its agent socket without the "-agent" suffix (or with --address). On that socket
it serves the password authority: ValidatePassword accepts "correct", AssessNewPassword rates
every password Fair. The test drives it through "/Control" (interface test.Control) on the
session bus: Ask(method, cookie, message) calls the registered agent, Result(cookie) reads the
answer back ("reply:<args>" or "error:<name>"; a Cancel's under "cancel:<cookie>"), Registered() tells whether an agent registered.
"""
import argparse
import sys

import dbus
import dbus.mainloop.glib
import dbus.server
import dbus.service
from gi.repository import GLib

AUTHORITY_PATH = '/org/velmoraos/Security/PasswordAuthority'
AUTHORITY = 'org.velmoraos.Security.PasswordAuthority'
AGENT = 'org.velmoraos.Security.PasswordAgent'
DISCOVERY = 'org.velmoraos.secrets.daemon.discovery'

parser = argparse.ArgumentParser()
parser.add_argument('--socket', required=True, help='path of the agent socket (ends in -agent)')
parser.add_argument('--address', help='address to report instead of our own')
parser.add_argument('--guid', action='store_true', help='report the address with its guid')
parser.add_argument('--no-name', action='store_true', help='serve the socket only')
options = parser.parse_args()

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
state = {'agent': None, 'results': {}, 'registered': False}


class Authority(dbus.service.Object):
    @dbus.service.method(AUTHORITY, in_signature='o', out_signature='')
    def RegisterSessionAgent(self, path):
        state['registered'] = True

    @dbus.service.method(AUTHORITY, in_signature='o', out_signature='')
    def UnregisterSessionAgent(self, path):
        state['registered'] = False

    @dbus.service.method(AUTHORITY, in_signature='ss', out_signature='')
    def ValidatePassword(self, cookie, password):
        if password != 'correct':
            raise dbus.exceptions.DBusException('Wrong password', name='org.velmoraos.Security.Error.Invalid')

    @dbus.service.method(AUTHORITY, in_signature='ss', out_signature='us')
    def AssessNewPassword(self, cookie, password):
        return (dbus.UInt32(4), 'fair')


class Server(dbus.server.Server):
    def connection_added(self, connection):
        state['agent'] = connection
        Authority(connection, AUTHORITY_PATH)
        connection.add_signal_receiver(lambda *a: None)


server = Server('unix:path=' + options.socket)
own_address = server.address if options.guid else 'unix:path=' + options.socket
own_address = own_address.replace(options.socket, options.socket[:-len('-agent')])


class Discovery(dbus.service.Object):
    @dbus.service.method(DISCOVERY, in_signature='', out_signature='s')
    def peerToPeerAddress(self):
        return options.address or own_address


class Control(dbus.service.Object):
    @dbus.service.method('test.Control', in_signature='sss', out_signature='')
    def Ask(self, method, cookie, message):
        key = 'cancel:' + cookie if method == 'Cancel' else cookie

        def replied(*arguments):
            state['results'][key] = 'reply:' + ','.join(str(a) for a in arguments)

        def failed(error):
            state['results'][key] = 'error:' + error.get_dbus_name()

        agent = state['agent'].get_object(None, '/org/velmoraos/Quillet/SecurityUi/PasswordAgent',
                                          introspect=False)
        arguments = [cookie] if method == 'Cancel' else [cookie, message, dbus.Dictionary({}, signature='sv')]
        agent.get_dbus_method(method, AGENT)(*arguments, reply_handler=replied, error_handler=failed)

    @dbus.service.method('test.Control', in_signature='s', out_signature='s')
    def Result(self, cookie):
        return state['results'].get(cookie, '')

    @dbus.service.method('test.Control', in_signature='', out_signature='b')
    def Registered(self):
        return state['registered']


session = dbus.SessionBus()
Control(session, '/Control')
if not options.no_name:
    Discovery(session, '/Velmora/Secrets/Discovery')
    name = dbus.service.BusName(DISCOVERY, session, allow_replacement=True, replace_existing=True,
                                do_not_queue=True)
print(session.get_unique_name(), flush=True)
GLib.MainLoop().run()
