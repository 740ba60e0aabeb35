'''The stock polkitd template, plus what an authentication agent's tests need.

Added to the authority: UnregisterAuthenticationAgent and AuthenticationAgentResponse2 (the
answers are kept). Added to the mock interface:
- BeginAuthentication(agent, cookie, uids): calls the agent's BeginAuthentication from the
  authority's own name, with one unix-user identity per uid;
- CancelAuthentication(agent, cookie): calls the agent's CancelAuthentication the same way;
- Result(cookie): "" while unanswered, then "reply" or "error:<name>";
- Responses(): "cookie:identity uid:agent uid" for every AuthenticationAgentResponse2 received.
'''

import dbus

from dbusmock import MOCK_IFACE
from dbusmock.templates import polkitd as stock
from dbusmock.templates.polkitd import BUS_NAME, MAIN_IFACE, MAIN_OBJ, SYSTEM_BUS  # noqa: F401
from dbusmock.templates.polkitd import AllowUnknown, CheckAuthorization, RegisterAuthenticationAgent, SetAllowed  # noqa: F401

AGENT_PATH = '/org/velmoraos/Quillet/SecurityUi/PolkitAgent'
AGENT_IFACE = 'org.freedesktop.PolicyKit1.AuthenticationAgent'


def load(mock, parameters):
    stock.load(mock, parameters)
    mock.results = {}
    mock.responses = []


@dbus.service.method(MAIN_IFACE, in_signature='(sa{sv})s')
def UnregisterAuthenticationAgent(_self, _subject, _object_path):
    pass


@dbus.service.method(MAIN_IFACE, in_signature='us(sa{sv})')
def AuthenticationAgentResponse2(self, uid, cookie, identity):
    self.responses.append('%s:%d:%d' % (cookie, identity[1].get('uid', -1), uid))


def _remember(self, cookie):
    def replied(*_arguments):
        self.results[cookie] = 'reply'

    def failed(error):
        self.results[cookie] = 'error:' + error.get_dbus_name()
    return replied, failed


@dbus.service.method(MOCK_IFACE, in_signature='ssau')
def BeginAuthentication(self, agent, cookie, uids):
    identities = dbus.Array([dbus.Struct(('unix-user', dbus.Dictionary({'uid': dbus.UInt32(uid)}, signature='sv')))
                             for uid in uids], signature='(sa{sv})')
    details = dbus.Dictionary({'polkit.subject-pid': '4242'}, signature='ss')
    replied, failed = _remember(self, cookie)
    self.connection.call_async(agent, AGENT_PATH, AGENT_IFACE, 'BeginAuthentication', 'sssa{ss}sa(sa{sv})',
                               ('org.example.action', 'Allow the example', '', details, cookie, identities),
                               replied, failed, timeout=600)


@dbus.service.method(MOCK_IFACE, in_signature='ss')
def CancelAuthentication(self, agent, cookie):
    self.connection.call_async(agent, AGENT_PATH, AGENT_IFACE, 'CancelAuthentication', 's', (cookie,),
                               lambda *a: None, lambda e: None)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='s')
def Result(self, cookie):
    return self.results.get(cookie, '')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def Responses(self):
    return dbus.Array(self.responses, signature='s')
