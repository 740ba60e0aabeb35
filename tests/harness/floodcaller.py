'''Floods a D-Bus method from a client process of its own, as a hostile caller would.

  floodcaller.py [--system] [--one-by-one] DESTINATION PATH INTERFACE METHOD COUNT ARGUMENTS

sends COUNT calls at once without waiting between them (with --one-by-one, each call once the
one before is answered), ARGUMENTS being a Python expression
evaluated for each call with `i` (the call's number) and the `dbus` module in scope, giving the
argument list. Once every call is answered it prints one JSON object that counts the answers:
"ok" for replies, the error name for errors. Exit code 0 when every call was answered.
'''

import json
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib


def main(argv):
    options = []
    while argv and argv[0].startswith('--'):
        options.append(argv.pop(0))
    system = '--system' in options
    one_by_one = '--one-by-one' in options
    destination, path, interface, method, count, arguments = argv
    count = int(count)

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus() if system else dbus.SessionBus()
    loop = GLib.MainLoop()
    tally = {}
    answered = [0]

    def call(i):
        values = eval(arguments, {'dbus': dbus, 'i': i})
        bus.call_async(destination, path, interface, method, None, values,
                       lambda *reply: note('ok'), lambda error: note(error.get_dbus_name()),
                       timeout=600)

    def note(kind):
        tally[kind] = tally.get(kind, 0) + 1
        answered[0] += 1
        if answered[0] == count:
            loop.quit()
        elif one_by_one:
            call(answered[0])

    for i in range(min(count, 1) if one_by_one else count):
        call(i)
    if count:
        loop.run()
    print(json.dumps(tally))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
