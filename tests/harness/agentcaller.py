'''Lets a daemon stand-in call an agent from its own bus connection, as the daemon does.

Templates import it and get two test methods on the mock interface:
- CallAgent(destination, path, interface, method, signature, arguments) -> call id: an
  asynchronous call of the agent, so the agent may take its time to answer;
- AgentReply(call id) -> (finished, result): the result is the reply written as gdbus prints
  it ("()", "('text',)", "(uint32 5,)") or the D-Bus error name.
'''

import dbus
import dbusmock

_replies = {}


def _printed(value):
    if isinstance(value, dbus.UInt32):
        return 'uint32 %d' % value
    if isinstance(value, dbus.String):
        return "'%s'" % value
    return str(value)


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='sssssav', out_signature='u')
def CallAgent(self, destination, path, interface, method, signature, arguments):
    call = len(_replies)
    _replies[call] = None

    def answered(*values):
        _replies[call] = '(' + ''.join(_printed(value) + ',' for value in values) + ')'

    def failed(error):
        _replies[call] = error.get_dbus_name()

    self.connection.call_async(destination, path, interface, method, signature, list(arguments),
                               answered, failed, timeout=120)
    return call


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='u', out_signature='bs')
def AgentReply(_self, call):
    result = _replies.get(call)
    return (result is not None, result or '')
