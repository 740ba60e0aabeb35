'''Opens COUNT connections to the session bus and calls METHOD of the Bluetooth session service
on each, prints "ready" with the number of calls that succeeded, and keeps every connection
open until its input ends; then they all leave the bus at once.'''

import os
import sys

import dbus

count = int(sys.argv[1])
method = sys.argv[2]
connections = []
succeeded = 0
for _ in range(count):
    connection = dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])
    connections.append(connection)
    try:
        connection.call_blocking('com.korvo.Bluetooth', '/BluetoothSessionControl', 'com.korvo.Bluetooth',
                                 method, '', [])
        succeeded += 1
    except dbus.exceptions.DBusException as error:
        print(error.get_dbus_name(), file=sys.stderr, flush=True)
print('ready', succeeded, flush=True)
sys.stdin.read()
