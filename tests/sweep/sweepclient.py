'''A hostile D-Bus client: sends one method a batch of malformed and oversized calls.

    sweepclient.py REQUEST_JSON

REQUEST_JSON holds "bus" ("session" or "system"), "destination", "path", "interface",
"member", "signature" (the method's in signature), "arguments" (a well-formed call as JSON,
or null for zero values of the signature), "cases" (names, see CASES) and "timeout" (seconds).
Prints one JSON line per case: {"case", "sent", "answer", "ms", "message"}, where "sent" is the
signature actually sent and "answer" is "reply", "error:NAME", "noreply", "disconnected"
(the bus dropped the connection) or "not-applicable".

Every case uses a fresh private connection, so a case that gets the connection dropped does
not spoil the next one.
'''

import json
import os
import socket
import struct
import sys
import time

import dbus
import dbus.lowlevel

MIB = 1024 * 1024
HUGE_ENTRIES = 100000
HUGE_BYTES = 8 * MIB
# The bus takes 64 nested variants and drops a connection that sends 65; a signature holds at
# most 32 nested arrays.
DEEP_VARIANTS = 64
DEEP_ARRAYS = 32
INVALID_UTF8 = b'\xff\xfe\xc3\x28 not text \xed\xa0\x80'


def split_signature(signature):
    '''The complete types of a signature, in order.'''
    types = []
    i = 0
    while i < len(signature):
        end = _complete_type_end(signature, i)
        types.append(signature[i:end])
        i = end
    return types


def _complete_type_end(signature, i):
    c = signature[i]
    if c == 'a':
        return _complete_type_end(signature, i + 1)
    if c in '({':
        close = ')' if c == '(' else '}'
        j = i + 1
        while signature[j] != close:
            j = _complete_type_end(signature, j)
        return j + 1
    return i + 1


def value_of(t, mode):
    '''A value of type t: "zero" (empty strings and containers), "empty" (one entry in each
    container, strings empty), "long" (one entry each, strings of 1 MiB).'''
    text = 'x' * MIB if mode == 'long' else ''
    c = t[0]
    if c in 'ynqiuxtd':
        return 0
    if c == 'b':
        return False
    if c == 's':
        return text
    if c == 'o':
        return dbus.ObjectPath('/')
    if c == 'g':
        return dbus.Signature('')
    if c == 'h':
        return dbus.types.UnixFd(os.open('/dev/null', os.O_RDONLY))
    if c == 'v':
        return dbus.String(text, variant_level=1)
    if c == '(':
        return tuple(value_of(member, mode) for member in split_signature(t[1:-1]))
    if t.startswith('a{'):
        key, value = split_signature(t[2:-1])
        if mode == 'zero':
            return dbus.Dictionary({}, signature=key + value)
        return dbus.Dictionary({value_of(key, mode): value_of(value, mode)}, signature=key + value)
    if c == 'a':
        if mode == 'zero':
            return dbus.Array([], signature=t[1:])
        return dbus.Array([value_of(t[1:], mode)], signature=t[1:])
    raise ValueError('unknown type ' + t)


def restring(t, value, mode):
    '''The well-formed value with every string made empty ("empty") or 1 MiB long ("long"), and
    every empty container given one entry.'''
    text = 'x' * MIB if mode == 'long' else ''
    c = t[0]
    if c == 's':
        return text
    if c == 'v':
        return dbus.String(text, variant_level=1) if isinstance(value, str) else value
    if c == '(':
        return tuple(restring(m, v, mode) for m, v in zip(split_signature(t[1:-1]), value))
    if t.startswith('a{'):
        if not value:
            return value_of(t, mode)
        key, member = split_signature(t[2:-1])
        return dbus.Dictionary({restring(key, k, mode): restring(member, v, mode) for k, v in value.items()},
                               signature=key + member)
    if c == 'a':
        if not value:
            return value_of(t, mode)
        return dbus.Array([restring(t[1:], v, mode) for v in value], signature=t[1:])
    return value


def from_json(t, value):
    '''A JSON value as type t; in a variant position {"type": T, "value": V} gives the type.'''
    c = t[0]
    if c == 'v':
        if isinstance(value, dict) and set(value) == {'type', 'value'}:
            inner = from_json(value['type'], value['value'])
            return _as_variant(value['type'], inner)
        return value
    if c == 'o':
        return dbus.ObjectPath(value)
    if c == 'g':
        return dbus.Signature(value)
    if c == '(':
        return tuple(from_json(m, v) for m, v in zip(split_signature(t[1:-1]), value))
    if t.startswith('a{'):
        key, member = split_signature(t[2:-1])
        return dbus.Dictionary({from_json(key, k): from_json(member, v) for k, v in value.items()},
                               signature=key + member)
    if c == 'a':
        return dbus.Array([from_json(t[1:], v) for v in value], signature=t[1:])
    return value


def _as_variant(t, value):
    typed = {'y': dbus.Byte, 'n': dbus.Int16, 'q': dbus.UInt16, 'i': dbus.Int32, 'u': dbus.UInt32,
             'x': dbus.Int64, 't': dbus.UInt64, 'd': dbus.Double, 'b': dbus.Boolean,
             's': dbus.String, 'o': dbus.ObjectPath}
    if t in typed:
        return typed[t](value, variant_level=1)
    if t[0] == 'a' and not t.startswith('a{'):
        return dbus.Array(value, signature=t[1:], variant_level=1)
    if t.startswith('a{'):
        return dbus.Dictionary(value, signature=t[2:-1], variant_level=1)
    return value


def without_strings(t, value):
    '''Type and value with every string replaced by a byte array of invalid UTF-8.'''
    c = t[0]
    if c == 's':
        return 'ay', dbus.ByteArray(INVALID_UTF8)
    if c == 'v' and isinstance(value, str):
        return 'v', dbus.ByteArray(INVALID_UTF8, variant_level=1)
    if c == '(':
        pairs = [without_strings(m, v) for m, v in zip(split_signature(t[1:-1]), value)]
        return '(' + ''.join(p[0] for p in pairs) + ')', tuple(p[1] for p in pairs)
    if t.startswith('a{'):
        key, member = split_signature(t[2:-1])
        entries = [(without_strings(key, k), without_strings(member, v)) for k, v in value.items()]
        if key == 's':
            # Dictionary keys must be basic types: the key stays a string, the value changes.
            member_type = without_strings(member, value_of(member, 'empty'))[0]
            return 'a{s' + member_type + '}', dbus.Dictionary(
                {k: without_strings(member, v)[1] for k, v in value.items()}, signature='s' + member_type)
        member_type = entries[0][1][0] if entries else member
        return 'a{' + key + member_type + '}', dbus.Dictionary(
            {k[1]: v[1] for k, v in entries}, signature=key + member_type)
    if c == 'a':
        element = without_strings(t[1:], value_of(t[1:], 'empty'))[0]
        return 'a' + element, dbus.Array([without_strings(t[1:], v)[1] for v in value], signature=element)
    return t, value


def has_strings(signature):
    return 's' in signature or 'v' in signature


def deep_variant(enclosing=0):
    '''Variants nested to the bus's limit, counting the `enclosing` containers around them.'''
    return dbus.String('deep', variant_level=DEEP_VARIANTS - enclosing)


def deep_array():
    value = dbus.Array([dbus.Int32(1)], signature='i')
    for depth in range(1, DEEP_ARRAYS):
        value = dbus.Array([value], signature='a' * depth + 'i')
    return value


def huge_array(t):
    element = t[1:]
    if t.startswith('a{'):
        key, member = split_signature(t[2:-1])
        if key in 'sog':
            keys = ['k%d' % i if key == 's' else '/k%d' % i for i in range(HUGE_ENTRIES)]
        else:
            keys = range(HUGE_ENTRIES)
        return dbus.Dictionary({k: value_of(member, 'zero') for k in keys}, signature=key + member)
    if element == 'y':
        return dbus.ByteArray(b'\0' * HUGE_BYTES)
    return dbus.Array([value_of(element, 'zero')] * HUGE_ENTRIES, signature=element)


def build_case(case, types, well_formed):
    '''(signature, arguments) for a case, or None when it does not apply to this method.'''
    signature = ''.join(types)
    if case == 'well-formed':
        return signature, well_formed
    if case == 'wrong-type':
        if not types:
            return 'i', [7]
        replacement = ('s', 'x') if types[0] == 'i' else ('i', 7)
        return replacement[0] + ''.join(types[1:]), [replacement[1]] + well_formed[1:]
    if case == 'missing':
        if not types:
            return None
        return ''.join(types[:-1]), well_formed[:-1]
    if case == 'no-arguments':
        if len(types) < 2:
            return None
        return '', []
    if case == 'extra':
        return signature + 's', well_formed + ['extra']
    if case in ('empty-strings', 'long-strings'):
        if not has_strings(signature):
            return None
        mode = 'empty' if case == 'empty-strings' else 'long'
        return signature, [restring(t, v, mode) for t, v in zip(types, well_formed)]
    if case == 'invalid-utf8':
        # libdbus cannot carry invalid UTF-8 in a string: the bytes go as a byte array in the
        # string's place (a raw string of them is the "invalid-utf8-raw" case).
        if not has_strings(signature):
            return None
        pairs = [without_strings(t, restring(t, v, 'empty')) for t, v in zip(types, well_formed)]
        return ''.join(p[0] for p in pairs), [p[1] for p in pairs]
    if case == 'deep-variants':
        for i, t in enumerate(types):
            if t == 'a{sv}':
                return signature, well_formed[:i] + [dbus.Dictionary({'deep': deep_variant(2)}, signature='sv')] + well_formed[i + 1:]
            if t == 'v':
                return signature, well_formed[:i] + [deep_variant()] + well_formed[i + 1:]
        return 'v' + ''.join(types[1:]), [deep_variant()] + well_formed[1:]
    if case == 'deep-arrays':
        return 'a' * DEEP_ARRAYS + 'i' + ''.join(types[1:]), [deep_array()] + well_formed[1:]
    if case == 'huge-container':
        for i, t in enumerate(types):
            if t[0] == 'a':
                return signature, well_formed[:i] + [huge_array(t)] + well_formed[i + 1:]
        return 'as' + ''.join(types[1:]), [huge_array('as')] + well_formed[1:]
    if case == 'huge-bytes':
        return 'ay' + ''.join(types[1:]), [dbus.ByteArray(b'\0' * HUGE_BYTES)] + well_formed[1:]
    raise ValueError('unknown case ' + case)


def address_of(bus):
    return os.environ['DBUS_SESSION_BUS_ADDRESS' if bus == 'session' else 'DBUS_SYSTEM_BUS_ADDRESS']


def call(request, signature, arguments):
    connection = dbus.bus.BusConnection(address_of(request['bus']))
    try:
        message = dbus.lowlevel.MethodCallMessage(request['destination'], request['path'],
                                                  request['interface'] or None, request['member'])
        if signature:
            message.append(*arguments, signature=signature)
        try:
            connection.send_message_with_reply_and_block(message, request['timeout'])
            return 'reply', ''
        except dbus.exceptions.DBusException as error:
            name = error.get_dbus_name()
            if name == 'org.freedesktop.DBus.Error.NoReply':
                return 'noreply', error.get_dbus_message() or ''
            if name == 'org.freedesktop.DBus.Error.Disconnected':
                return 'disconnected', ''
            return 'error:' + name, (error.get_dbus_message() or '')[:200]
    finally:
        connection.close()


def _pad(buffer, alignment, base=0):
    return buffer + b'\0' * (-(base + len(buffer)) % alignment)


def _raw_message(serial, destination, path, interface, member, signature, body):
    fields = b''
    for code, kind, value in ((1, b'o', path), (2, b's', interface), (3, b's', member),
                              (6, b's', destination), (8, b'g', signature)):
        if not value:
            continue
        fields = _pad(fields, 8, 16)
        fields += bytes([code, 1]) + kind + b'\0'
        encoded = value.encode() if isinstance(value, str) else value
        if kind == b'g':
            fields += bytes([len(encoded)]) + encoded + b'\0'
        else:
            fields = _pad(fields, 4, 16)
            fields += struct.pack('<I', len(encoded)) + encoded + b'\0'
    header = struct.pack('<cBBBII', b'l', 1, 0, 1, len(body), serial) + struct.pack('<I', len(fields)) + fields
    return _pad(header, 8) + body


def raw_invalid_string(request):
    '''Writes the protocol by hand to send a string of invalid UTF-8, which libdbus will not
    build: the bus must drop the connection rather than pass the message on.'''
    address = address_of(request['bus'])
    path = address.split('unix:path=', 1)[1].split(',', 1)[0]
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.settimeout(request['timeout'])
        connection.connect(path)
        connection.sendall(b'\0AUTH EXTERNAL ' + str(os.getuid()).encode().hex().encode() + b'\r\n')
        if not connection.recv(4096).startswith(b'OK'):
            return 'error:auth', ''
        connection.sendall(b'BEGIN\r\n')
        connection.sendall(_raw_message(1, 'org.freedesktop.DBus', '/org/freedesktop/DBus',
                                        'org.freedesktop.DBus', 'Hello', '', b''))
        body = struct.pack('<I', len(INVALID_UTF8)) + INVALID_UTF8 + b'\0'
        connection.sendall(_raw_message(2, request['destination'], request['path'],
                                        request['interface'], request['member'], 's', body))
        received = b''
        try:
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    return 'disconnected', ''
                received += chunk
                # A reply to serial 2 carries REPLY_SERIAL 2: the message got through.
                if b'\x05\x01u\0\x02\0\0\0' in received:
                    return 'reply', 'the bus passed the invalid string on'
        except socket.timeout:
            return 'noreply', ''


def main():
    request = json.loads(sys.argv[1])
    types = split_signature(request['signature'])
    arguments = request.get('arguments')
    well_formed = ([from_json(t, v) for t, v in zip(types, arguments)] if arguments is not None
                   else [value_of(t, 'zero') for t in types])
    for case in request['cases']:
        started = time.monotonic()
        if case == 'invalid-utf8-raw':
            sent = 's (raw, invalid UTF-8)'
            answer, message = raw_invalid_string(request)
        else:
            built = build_case(case, types, well_formed)
            if built is None:
                print(json.dumps({'case': case, 'sent': '', 'answer': 'not-applicable', 'ms': 0, 'message': ''}), flush=True)
                continue
            sent = built[0]
            try:
                answer, message = call(request, *built)
            except (TypeError, ValueError, dbus.exceptions.DBusException) as error:
                answer, message = 'not-sent', str(error)[:200]
        print(json.dumps({'case': case, 'sent': sent, 'answer': answer,
                          'ms': int((time.monotonic() - started) * 1000), 'message': message}), flush=True)


if __name__ == '__main__':
    main()
