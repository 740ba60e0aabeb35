'''A session-bus client of the Bluetooth session service that stays on the bus until its input
ends or it is killed. Each input line names a method ("startSession", "holdSession",
"endSession"); each call's outcome is printed on its own line: "ok" or the D-Bus error name.'''

import sys

import dbus

bus = dbus.SessionBus()
print('ready', flush=True)
for line in sys.stdin:
    method = line.strip()
    try:
        bus.call_blocking('com.korvo.Bluetooth', '/BluetoothSessionControl', 'com.korvo.Bluetooth',
                          method, '', [])
        print('ok', flush=True)
    except dbus.exceptions.DBusException as error:
        print(error.get_dbus_name(), flush=True)
