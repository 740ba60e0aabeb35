/*
 * Acts as the session agent that answers password prompts for the secrets daemon. The constructor
 * watches the daemon's discovery name on the session bus. Each new owner is asked for its
 * peer-to-peer address and must pass a privilege check, and then connectToDaemon opens a private
 * connection, exports this object on it and registers with the password authority. Create, change
 * and query calls from the daemon become Request objects that are handed to the PasswordAgent and
 * held in m_pending with a delayed reply. Each Request later validates or assesses passwords
 * through the authority, answers via sendReply, and leaves m_pending on release. Replacing or
 * losing the connection withdraws all pending requests.
 */
#include "passwordagentadaptor.h"

#include "interface.h"
#include "peerconnection.h"
#include "privilegecheck.h"
#include "response.h"
#include "securityuilogging.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

namespace {

const QString DiscoveryService = QStringLiteral("org.velmoraos.secrets.daemon.discovery");
const QString DiscoveryPath = QStringLiteral("/Velmora/Secrets/Discovery");
const QString AuthorityPath = QStringLiteral("/org/velmoraos/Security/PasswordAuthority");
const QString AuthorityInterface = QStringLiteral("org.velmoraos.Security.PasswordAuthority");
const QString AgentPath = QStringLiteral("/org/velmoraos/Quillet/SecurityUi/PasswordAgent");
const QString AgentInterface = QStringLiteral("org.velmoraos.Security.PasswordAgent");
const QString PeerName = QStringLiteral("org.quillet.securityui");
const QString CanceledError = QStringLiteral("org.velmoraos.Security.Error.Canceled");

// The daemon's settings for the dialog, reduced to the keys the dialog reads and to plain values.
QVariantMap dialogProperties(const QVariantMap &properties)
{
    // Keys whose values are stored as integers; any value QVariant can convert is narrowed with
    // toInt, so a string "8" for minimumLength arrives as 8.
    static const QStringList numbers { "applicationPid", "minimumLength", "maximumLength", "echo", "alllowedCharacters" };
    static const QStringList texts { "enterNewPasswordText", "repeatNewPasswordText", "enterCurrentPasswordText",
                                     "acceptText", "acceptNewPasswordText", "cancelText", "cancelNewPasswordText",
                                     "incorrectPasswordText", "passwordMismatchText" };
    // Longer texts are cut rather than refused, so a 5000-character prompt arrives as its first
    // 4096 characters.
    const int MaximumText = 4096;
    QVariantMap result;
    // Listed keys whose value has the wrong type are dropped without an error, and so are unlisted
    // keys, so the dialog never sees anything else the daemon sends.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QVariant &value = it.value();
        // Structured D-Bus values reach Qt wrapped as QDBusArgument; excluding that type keeps
        // only plain scalars among the numbers.
        if (numbers.contains(it.key()) && value.canConvert<int>() && value.userType() != qMetaTypeId<QDBusArgument>())
            result.insert(it.key(), value.toInt());
        else if (texts.contains(it.key()) && value.userType() == QMetaType::QString)
            result.insert(it.key(), value.toString().left(MaximumText));
        else if (it.key() == QLatin1String("assessPasswords") && value.userType() == QMetaType::Bool)
            result.insert(it.key(), value.toBool());
    }
    return result;
}

// Reads the address from the first reply argument, which may be a plain variant or a wrapped
// QDBusArgument; an empty list, or a wrapped value that is not a basic type, yields an empty
// string.
QString addressFrom(const QVariantList &arguments)
{
    if (arguments.isEmpty())
        return QString();
    const QVariant &first = arguments.first();
    if (first.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = first.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::BasicType)
            return QString();
        QString address;
        argument >> address;
        return address;
    }
    return first.toString();
}

} // namespace

// The watcher is connected before the current owner is looked up: a daemon that is already running
// raises no registration signal, so it is queried here directly, and later owners arrive through
// handleOwnerChanged.
PasswordAgentAdaptor::PasswordAgentAdaptor(PasswordAgent *agent, QObject *parent)
    : QObject(parent)
    , m_agent(agent)
    , m_watcher(DiscoveryService, QDBusConnection::sessionBus(),
                QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PasswordAgentAdaptor::handleOwnerChanged);
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return;
    const QDBusReply<QString> owner = bus->serviceOwner(DiscoveryService);
    // An empty owner means the name is unowned right now, and the adaptor waits for the watcher.
    if (owner.isValid() && !owner.value().isEmpty())
        queryAddress(owner.value());
}

// m_pending is copied and cleared first so that nothing edits the list being walked. Each call is
// answered as canceled while m_authority still exists, because sendReply drops replies once it is
// gone. Only then is the agent registration withdrawn and the private connection closed.
PasswordAgentAdaptor::~PasswordAgentAdaptor()
{
    const QList<Request *> pending = m_pending;
    m_pending.clear();
    for (Request *request : pending)
        request->answerCanceled();
    m_agent->removeRequests(QList<PasswordAgent::Request *>(pending.begin(), pending.end()));
    qDeleteAll(pending);
    if (m_authority)
        m_authority->call(QStringLiteral("UnregisterSessionAgent"), { QVariant::fromValue(QDBusObjectPath(AgentPath)) });
    m_authority.reset();
    QDBusConnection::disconnectFromPeer(PeerName);
}

// Only a new, nonempty owner starts a query; when the name just disappears, teardown is left to
// the private connection's disconnected signal.
void PasswordAgentAdaptor::handleOwnerChanged(const QString &, const QString &, const QString &newOwner)
{
    if (!newOwner.isEmpty())
        queryAddress(newOwner);
}

void PasswordAgentAdaptor::queryAddress(const QString &owner)
{
    // Recorded before the call so that a late answer from an earlier owner is dropped: if :1.5 is
    // queried and then :1.9 takes the name, the reply for :1.5 no longer matches m_expectedOwner
    // and is ignored.
    m_expectedOwner = owner;
    TaviDBus::Connection session(QDBusConnection::sessionBus());
    TaviDBus::Response *response = session->callMethod(this, owner, DiscoveryPath, DiscoveryService,
                                                        QStringLiteral("peerToPeerAddress"));
    connect(response, &TaviDBus::Response::success, this, [this, owner](const QVariantList &arguments) {
        if (owner != m_expectedOwner)
            return;
        // The daemon is trusted with passwords only when its bus connection is privileged.
        uint pid = 0;
        // A pid of 0 is refused as well, because the same pid is passed on to the private
        // connection.
        if (!Quillet::PrivilegeCheck().serviceIsPrivileged(QDBusConnection::sessionBus(), owner, &pid) || pid == 0) {
            qCWarning(lcSecurityUi) << "Secrets daemon" << owner << "is not a privileged process";
            return;
        }
        connectToDaemon(owner, addressFrom(arguments), pid);
    });
    // A failed query is only logged; nothing retries until the discovery name changes owner again.
    connect(response, &TaviDBus::Response::failure, this, [](const QDBusError &error) {
        qCWarning(lcSecurityUi) << "Failed to query secrets daemon" << error.name() << error.message();
    });
}

// Any earlier connection is torn down first: pending requests are withdrawn, the authority is
// dropped and the named peer connection is closed. connectedChanged fires only if the adaptor was
// connected, so observers see off before on. If either later step fails, the adaptor stays
// disconnected and request calls are refused with AccessDenied.
void PasswordAgentAdaptor::connectToDaemon(const QString &daemon, const QString &address, qint64 daemonPid)
{
    withdrawPending();
    const bool wasConnected = isConnected();
    m_authority.reset();
    QDBusConnection::disconnectFromPeer(PeerName);
    if (wasConnected)
        emit connectedChanged();

    // The agent talks to a separate socket whose path is the daemon's address with "-agent"
    // appended.
    const QString agentAddress = TaviDBus::PeerConnection::withPathSuffix(address, QStringLiteral("-agent"));
    if (agentAddress.isEmpty()) {
        qCWarning(lcSecurityUi) << "Secrets daemon address is not a unix socket path";
        return;
    }
    QString error;
    const QDBusConnection peer = TaviDBus::PeerConnection::open(agentAddress, PeerName, daemonPid, &error);
    if (!peer.isConnected()) {
        qCWarning(lcSecurityUi) << "Failed to connect to secrets daemon:" << error;
        return;
    }

    TaviDBus::Connection connection(peer);
    connect(connection.data(), &TaviDBus::ConnectionData::disconnected, this, &PasswordAgentAdaptor::disconnectFromDaemon);
    // Exports the public slots as the agent interface on the private connection only, so the
    // daemon's calls come from that connection.
    QDBusConnection(peer).registerObject(AgentPath, AgentInterface, this, QDBusConnection::ExportAllSlots);
    // isConnected turns true here, since it only tests m_authority. A failed RegisterSessionAgent
    // is merely logged and leaves the adaptor counted as connected.
    m_authority = std::make_unique<TaviDBus::Interface>(nullptr, connection, daemon, AuthorityPath, AuthorityInterface);

    TaviDBus::Response *response = m_authority->call(QStringLiteral("RegisterSessionAgent"),
                                                     { QVariant::fromValue(QDBusObjectPath(AgentPath)) }, this);
    connect(response, &TaviDBus::Response::failure, this, [](const QDBusError &error) {
        qCWarning(lcSecurityUi) << "Failed to register password agent with secrets" << error.name() << error.message();
    });
    emit connectedChanged();
}

// Emits connectedChanged unconditionally, unlike connectToDaemon.
void PasswordAgentAdaptor::disconnectFromDaemon()
{
    withdrawPending();
    m_authority.reset();
    QDBusConnection::disconnectFromPeer(PeerName);
    emit connectedChanged();
}

// Withdrawn requests get no reply, since the connection they came on is gone or being replaced;
// they are only taken from the agent and freed.
void PasswordAgentAdaptor::withdrawPending()
{
    const QList<Request *> pending = m_pending;
    m_pending.clear();
    m_agent->removeRequests(QList<PasswordAgent::Request *>(pending.begin(), pending.end()));
    qDeleteAll(pending);
}

// Create plus Repeat asks for a new password twice, and complete returns it in the reply.
void PasswordAgentAdaptor::CreatePassword(const QString &cookie, const QString &message, const QVariantMap &properties)
{
    addRequest(PasswordAgent::Create | PasswordAgent::Repeat, cookie, message, properties);
}

void PasswordAgentAdaptor::ChangePassword(const QString &cookie, const QString &message, const QVariantMap &properties)
{
    // Adds Confirm, so the current password is also asked for and checked through validate.
    addRequest(PasswordAgent::Create | PasswordAgent::Repeat | PasswordAgent::Confirm, cookie, message, properties);
}

void PasswordAgentAdaptor::QueryPassword(const QString &cookie, const QString &message, const QVariantMap &properties)
{
    // Confirm alone: the current password is checked, and the success reply carries no value.
    addRequest(PasswordAgent::Confirm, cookie, message, properties);
}

void PasswordAgentAdaptor::addRequest(PasswordAgent::Actions actions, const QString &cookie, const QString &message,
                                      const QVariantMap &properties)
{
    // Calls that arrive while no authority is set are refused at once.
    if (!isConnected()) {
        sendErrorReply(QDBusError::AccessDenied, QString());
        return;
    }
    // The incoming message is kept so the reply can be built later, once the dialog finishes.
    auto *request = new Request(this, actions, message, dialogProperties(properties), QDBusContext::message(), cookie);
    if (!m_agent->addRequest(request)) {
        delete request;
        sendErrorReply(QDBusError::Failed, QString());
        return;
    }
    // Keeps Qt D-Bus from sending an automatic empty reply; the real answer comes later from
    // complete or answerCanceled.
    setDelayedReply(true);
    m_pending.append(request);
}

// Cancels only requests whose call came from the same sender with the same cookie, so one peer
// cannot cancel another's prompts. Every match is canceled, including duplicates, and an unknown
// cookie changes nothing.
void PasswordAgentAdaptor::Cancel(const QString &cookie)
{
    if (!isConnected()) {
        sendErrorReply(QDBusError::AccessDenied, QString());
        return;
    }
    const QString sender = QDBusContext::message().service();
    QList<Request *> canceled;
    for (Request *request : m_pending) {
        if (request->call().service() == sender && request->cookie() == cookie)
            canceled.append(request);
    }
    for (Request *request : canceled) {
        m_pending.removeOne(request);
        request->answerCanceled();
    }
    m_agent->removeRequests(QList<PasswordAgent::Request *>(canceled.begin(), canceled.end()));
    qDeleteAll(canceled);
}

// Replies go out on the private connection held by the authority; with no authority they are
// silently dropped.
void PasswordAgentAdaptor::sendReply(const QDBusMessage &reply)
{
    if (m_authority)
        m_authority->connection().connection().send(reply);
}

// Only unlinks the request; deleting it is left to the caller, Request::release.
void PasswordAgentAdaptor::forget(Request *request)
{
    m_pending.removeOne(request);
}

PasswordAgentAdaptor::Request::Request(PasswordAgentAdaptor *adaptor, PasswordAgent::Actions actions,
                                       const QString &message, const QVariantMap &properties,
                                       const QDBusMessage &call, const QString &cookie)
    : PasswordAgent::Request(actions, message, properties)
    , m_adaptor(adaptor)
    , m_call(call)
    , m_cookie(cookie)
{
}

// The in-flight calls are children of the request and go with it, so their answers never arrive.
PasswordAgentAdaptor::Request::~Request() = default;

// Without an authority the check fails at once. The call's response is parented to the request, so
// deleting the request also drops any answer still due.
void PasswordAgentAdaptor::Request::validate(const QString &password, const PasswordAgent::ValidateDone &done)
{
    if (!m_adaptor->m_authority) {
        done(false, QString());
        return;
    }
    m_validation = m_adaptor->m_authority->call(QStringLiteral("ValidatePassword"), { m_cookie, password }, this);
    connect(m_validation, &TaviDBus::Response::success, this, [this, done](const QVariantList &) {
        // Cleared before done runs, so done already sees isValidating as false.
        m_validation.clear();
        done(true, QString());
    });
    connect(m_validation, &TaviDBus::Response::failure, this, [this, done](const QDBusError &error) {
        m_validation.clear();
        done(false, error.message());
    });
}

void PasswordAgentAdaptor::Request::assess(const QString &password, const PasswordAgent::AssessDone &done)
{
    if (!m_adaptor->m_authority) {
        done(PasswordAgent::Unknown, QString());
        return;
    }
    m_assessment = m_adaptor->m_authority->call(QStringLiteral("AssessNewPassword"), { m_cookie, password }, this);
    connect(m_assessment, &TaviDBus::Response::success, this, [this, done](const QVariantList &arguments) {
        m_assessment.clear();
        // Missing arguments read as 0 and an empty hint. A strength above PasswordAgent::Strong is
        // reported as Unknown instead of being cast into the enum.
        const uint strength = arguments.value(0).toUInt();
        const QString hint = arguments.value(1).toString();
        done(strength <= PasswordAgent::Strong ? PasswordAgent::Strength(strength) : PasswordAgent::Unknown, hint);
    });
    connect(m_assessment, &TaviDBus::Response::failure, this, [this, done](const QDBusError &) {
        m_assessment.clear();
        done(PasswordAgent::Unknown, QString());
    });
}

// Only requests that create a password send one back; a pure query is answered with an empty
// success reply.
void PasswordAgentAdaptor::Request::complete(const QString &password)
{
    if (actions & PasswordAgent::Create)
        m_adaptor->sendReply(m_call.createReply(QVariantList { password }));
    else
        m_adaptor->sendReply(m_call.createReply());
}

// The daemon sees a rejected dialog as the same canceled error that Cancel produces.
void PasswordAgentAdaptor::Request::reject()
{
    answerCanceled();
}

// Must be the last call on a request, because the object deletes itself after leaving m_pending.
void PasswordAgentAdaptor::Request::release()
{
    m_adaptor->forget(this);
    delete this;
}

void PasswordAgentAdaptor::Request::answerCanceled()
{
    m_adaptor->sendReply(m_call.createErrorReply(CanceledError, QString()));
}
