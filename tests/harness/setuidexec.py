'''A caller that changes identity under a kept bus connection.

    setuidexec.py ADDRESS DESTINATION PATH INTERFACE MEMBER SIGNATURE ARGUMENTS COUNT

Connects to the bus at ADDRESS ("unix:path=...") and execs the set-user-id program su while the
connection stays open: the process id the bus recorded now belongs to root. A forked child keeps
a copy of the connection; once su runs, it sends COUNT calls of one method, reads the answers and
prints one line per answer: "reply" or "error:NAME". ARGUMENTS is a JSON array of plain values, or "zero"
for empty strings and containers, 0 and false. Run it as an unprivileged user (setpriv); su waits for
a password on standard input until the caller ends it.
'''

import json
import os
import socket
import sys
import time

import gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'sweep'))
from sweepclient import split_signature  # noqa: E402


def zero(signature):
    '''Zero values for a signature's complete types, as GLib.Variant takes them.'''
    return tuple(zero_of(t) for t in split_signature(signature))


def zero_of(t):
    if t[0] == 'a':
        return {} if t[1] == '{' else []
    if t[0] == '(':
        return zero(t[1:-1])
    if t == 'v':
        return GLib.Variant('s', '')
    if t in 'sg':
        return ''
    if t == 'o':
        return '/'
    if t == 'b':
        return False
    if t == 'd':
        return 0.0
    return 0


def blob(message, serial):
    message.set_serial(serial)
    return message.to_blob(Gio.DBusCapabilityFlags.NONE)


def read_exactly(connection, size):
    data = b''
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_message(connection):
    header = read_exactly(connection, 16)
    needed = Gio.DBusMessage.bytes_needed(header)
    return Gio.DBusMessage.new_from_blob(header + read_exactly(connection, needed - 16),
                                         Gio.DBusCapabilityFlags.NONE)


def authenticate(connection):
    uid = str(os.getuid()).encode().hex()
    connection.sendall(b'\0AUTH EXTERNAL ' + uid.encode() + b'\r\n')
    line = b''
    while not line.endswith(b'\r\n'):
        line += connection.recv(1)
    if not line.startswith(b'OK'):
        raise RuntimeError('authentication refused: %r' % line)
    connection.sendall(b'BEGIN\r\n')


def main():
    address, destination, path, interface, member, signature, arguments, count = sys.argv[1:9]
    count = int(count)
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(address.split('path=', 1)[1].split(',')[0])
    authenticate(connection)

    hello = Gio.DBusMessage.new_method_call('org.freedesktop.DBus', '/org/freedesktop/DBus',
                                            'org.freedesktop.DBus', 'Hello')
    connection.sendall(blob(hello, 1))
    while read_message(connection).get_reply_serial() != 1:
        pass

    values = zero(signature) if arguments == 'zero' else tuple(json.loads(arguments))
    parent = os.getpid()
    if os.fork() == 0:
        # Only once the parent is su, owned by root, do the calls go out.
        for _ in range(1000):
            if os.stat('/proc/%d' % parent).st_uid == 0:
                break
            time.sleep(0.01)
        else:
            os._exit(1)
        for serial in range(2, count + 2):
            call = Gio.DBusMessage.new_method_call(destination, path, interface, member)
            call.set_body(GLib.Variant('(' + signature + ')', values))
            connection.sendall(blob(call, serial))
        answers = 0
        while answers < count:
            message = read_message(connection)
            kind = message.get_message_type()
            if kind == Gio.DBusMessageType.METHOD_RETURN:
                print('reply', flush=True)
            elif kind == Gio.DBusMessageType.ERROR:
                print('error:' + message.get_error_name(), flush=True)
            else:
                continue
            answers += 1
        os._exit(0)

    # The connection stays open across exec; the process becomes su, owned by root.
    os.set_inheritable(connection.fileno(), True)
    os.execv('/bin/su', ['su', '-c', 'true', 'root'])


main()
