/*
 * Runs the session's polkit authentication agent on the system bus. The constructor exports this
 * object, and its adaptor forwards polkit's BeginAuthentication and CancelAuthentication calls
 * here. It also asks the login manager for the seat0 user, resolves the uids of two system users
 * and reads the login session id; ready fires once the session list has been answered, and
 * registerAgent then registers for that session. Accepted calls are queued with delayed replies
 * and run one at a time: their unix-user identities are mapped to device-lock methods and the
 * authenticator is asked. A grant runs a helper with the cookie and chosen uid, whose result
 * answers polkit, while the next authentication starts at once.
 */
#include "polkitagent.h"

#include "authenticator.h"
#include "helperprocess.h"
#include "polkitagentadaptor.h"
#include "securityuilogging.h"
#include "securityuipaths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QLocale>

#include <pwd.h>
#include <systemd/sd-login.h>
#include <unistd.h>

namespace {

const QString AgentPath = QStringLiteral("/org/velmoraos/Quillet/SecurityUi/PolkitAgent");
const QString AuthorityService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString AuthorityPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString AuthorityInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
const QString FailedError = QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed");
const QString CancelledError = QStringLiteral("org.freedesktop.PolicyKit1.Error.Cancelled");

// Returns the named user's uid, or -1 when the user is unknown or the lookup fails. sysconf
// reports -1 when it sets no limit, and 16384 bytes are used instead.
qint64 systemUserUid(const char *name)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size == -1)
        size = 16384;
    QByteArray buffer(int(size), Qt::Uninitialized);
    struct passwd entry;
    struct passwd *result = nullptr;
    if (getpwnam_r(name, &entry, buffer.data(), size_t(buffer.size()), &result) != 0 || !result)
        return -1;
    return result->pw_uid;
}

// LANG is used verbatim when set. Otherwise the system locale gets ".utf8" unless it already names
// a codeset, so "en_US" becomes "en_US.utf8" and an empty name becomes "C.utf8".
QString registrationLocale()
{
    const QByteArray lang = qgetenv("LANG");
    if (!lang.isEmpty())
        return QString::fromLocal8Bit(lang);
    QString name = QLocale::system().name();
    if (name.isEmpty())
        name = QStringLiteral("C");
    return name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".utf8");
}

} // namespace

PolkitAgent::PolkitAgent(QObject *parent)
    : PolkitAgent(SecurityUiPaths::helperProgram(), parent)
{
}

PolkitAgent::PolkitAgent(const QString &helperProgram, QObject *parent)
    : QObject(parent)
    , m_adaptor(new PolkitAgentAdaptor(this))
    , m_authenticator(new TaviDeviceLock::Authenticator(this))
    , m_helperProgram(helperProgram)
{
    registerPolkitTypes();
    // Listened to from the start, so an answer can never be missed while the login manager is slow.
    connect(m_authenticator, &TaviDeviceLock::Authenticator::permissionGranted, this, &PolkitAgent::handlePermissionGranted);
    connect(m_authenticator, &TaviDeviceLock::Authenticator::aborted, this, &PolkitAgent::handleAborted);

    // ExportAdaptors exposes only the adaptor's polkit interface, not this object's own methods.
    QDBusConnection::systemBus().registerObject(AgentPath, this, QDBusConnection::ExportAdaptors);

    const QDBusMessage listSessions = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListSessions"));
    // Asynchronous: m_ownerUid keeps its initial value until handleSessions runs.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(listSessions), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PolkitAgent::handleSessions);

    m_codeUid = systemUserUid("velmora-code");
    m_fingerprintUid = systemUserUid("velmora-fingerprint");

    char *session = nullptr;
    // Started by the user's service manager, the process belongs to no session of its own: it
    // then acts for the user's display session (on a device, the one on the seat).
    if (sd_pid_get_session(getpid(), &session) < 0 && sd_uid_get_display(getuid(), &session) < 0) {
        qCWarning(lcSecurityUi) << "Failed to query process session";
    } else {
        m_sessionId = QString::fromUtf8(session);
        free(session);
    }
}

PolkitAgent::~PolkitAgent()
{
    QDBusMessage call = QDBusMessage::createMethodCall(AuthorityService, AuthorityPath, AuthorityInterface,
                                                       QStringLiteral("UnregisterAuthenticationAgent"));
    // Unregisters for the same session subject that registerAgent used.
    call.setArguments({ subject(), AgentPath });
    // Blocks the destructor for at most 5000 ms waiting for polkit.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcSecurityUi) << "Error unregistering service" << reply.errorName() << reply.errorMessage();
    QDBusConnection::systemBus().unregisterObject(AgentPath);
}

// Only later subject() calls see the new id; an agent already registered is not registered again.
void PolkitAgent::setSessionId(const QString &sessionId)
{
    if (m_sessionId == sessionId)
        return;
    m_sessionId = sessionId;
}

QVariant PolkitAgent::subject() const
{
    PolkitIdentity session { QStringLiteral("unix-session"), { { QStringLiteral("session-id"), m_sessionId } } };
    return QVariant::fromValue(session);
}

void PolkitAgent::registerAgent()
{
    QDBusMessage call = QDBusMessage::createMethodCall(AuthorityService, AuthorityPath, AuthorityInterface,
                                                       QStringLiteral("RegisterAuthenticationAgent"));
    call.setArguments({ subject(), registrationLocale(), AgentPath });
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    // A failed registration is only logged; the watcher deletes itself either way.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        if (finished->isError())
            qCWarning(lcSecurityUi) << "Error registering service" << finished->error().name() << finished->error().message();
    });
}

void PolkitAgent::handleSessions(QDBusPendingCallWatcher *watcher)
{
    // The first session on seat0 supplies the owner uid; with no such session, or a failed reply,
    // the previous value stays. ready is emitted in every case.
    const QDBusPendingReply<QList<LoginManagerSession>> reply = *watcher;
    if (reply.isValid()) {
        const QList<LoginManagerSession> sessions = reply.value();
        for (const LoginManagerSession &session : sessions) {
            if (session.seatId == QLatin1String("seat0")) {
                m_ownerUid = session.uid;
                break;
            }
        }
    } else {
        qCWarning(lcSecurityUi) << "Login manager reply failed";
    }
    watcher->deleteLater();
    emit ready();
}

// Accepts the current owner of polkit's bus name or any connection running as uid 0. Anything else
// gets AccessDenied, and the refusal is logged at a limited rate, with leftOut counting the
// refusals skipped since the last log line. On false, the caller must return without replying.
bool PolkitAgent::callerIsAuthority()
{
    const QString sender = message().service();
    QDBusConnectionInterface *bus = connection().interface();
    if (bus) {
        const QDBusReply<QString> owner = bus->serviceOwner(AuthorityService);
        if (owner.isValid() && owner.value() == sender)
            return true;
        const QDBusReply<uint> uid = bus->serviceUid(sender);
        if (uid.isValid() && uid.value() == 0)
            return true;
    }
    int leftOut = 0;
    if (m_refusalLog.admit(&leftOut)) {
        if (leftOut > 0)
            qCWarning(lcSecurityUi) << leftOut << "more authentication calls were refused and not logged";
        qCWarning(lcSecurityUi) << "Refusing an authentication call from" << sender;
    }
    sendErrorReply(QDBusError::AccessDenied, QString());
    return false;
}

void PolkitAgent::beginAuthentication(const QString &text, const QMap<QString, QString> &details,
                                      const QString &cookie, const QVector<PolkitIdentity> &identities)
{
    if (!callerIsAuthority())
        return;
    // The message stays unanswered until sendError or the helper's result answers it.
    setDelayedReply(true);
    m_queue.enqueue({ message(), cookie, text, details, identities });
    // A call that arrives while another is in progress only waits in the queue.
    if (m_currentCall.type() == QDBusMessage::InvalidMessage)
        startNextAuthentication();
}

void PolkitAgent::startNextAuthentication()
{
    // Authentications that offer no usable identity are failed immediately and skipped; the loop
    // stops at the first one it can show.
    while (!m_queue.isEmpty()) {
        clearCurrent();
        const Authentication next = m_queue.dequeue();
        m_currentCall = next.call;
        m_currentCookie = next.cookie;

        int methods = 0;
        for (const PolkitIdentity &identity : next.identities) {
            if (identity.kind != QLatin1String("unix-user"))
                continue;
            const uint uid = identity.details.value(QStringLiteral("uid")).toUInt();
            // Root is never offered as an identity.
            if (uid == 0)
                continue;
            // The owner is tested first, so a uid matching several users counts only once. For
            // example, the owner uid plus the code user's uid gives 0x1000 | 1 = 0x1001.
            if (uid == m_ownerUid)
                methods |= OwnerMethod;
            else if (qint64(uid) == m_codeUid)
                methods |= SecurityCodeMethod;
            else if (qint64(uid) == m_fingerprintUid)
                methods |= FingerprintMethod;
        }
        if (!methods) {
            sendError(m_currentCall, FailedError);
            clearCurrent();
            continue;
        }
        m_currentMethods = methods;

        QVariantMap properties;
        // A missing or non-numeric pid reads as 0 and is not passed on.
        const uint pid = next.details.value(QStringLiteral("polkit.subject-pid")).toUInt();
        if (pid != 0)
            properties.insert(QStringLiteral("authenticatingPid"), pid);
        m_authenticator->requestPermission(next.message, properties, TaviDeviceLock::Authenticator::Methods(methods));
        return;
    }
    // With the queue empty, nothing is current, so the next beginAuthentication starts right away.
    clearCurrent();
}

// Unresolved users map to -1, which handlePermissionGranted refuses.
int PolkitAgent::uidForMethod(int method) const
{
    switch (method) {
    case SecurityCodeMethod:
        return int(m_codeUid);
    case FingerprintMethod:
        return int(m_fingerprintUid);
    case OwnerMethod:
        return int(m_ownerUid);
    default:
        return -1;
    }
}

// Grants that arrive with nothing in progress are ignored. The call is copied because
// startNextAuthentication overwrites m_currentCall.
void PolkitAgent::handlePermissionGranted(int method)
{
    if (m_currentCall.type() == QDBusMessage::InvalidMessage)
        return;
    const QDBusMessage call = m_currentCall;
    int uid = uidForMethod(method);
    if (method != SecurityCodeMethod && method != FingerprintMethod && method != OwnerMethod) {
        // A method the device lock added later: the owner confirmed it.
        uid = int(m_ownerUid);
        qCWarning(lcSecurityUi, "Polkit authentication completed using an unhandled method. Authenticating with UID %d.",
                  uid);
    } else if (!(method & m_currentMethods) || uid < 0) {
        // A known method this authentication did not ask for answers nothing.
        qCWarning(lcSecurityUi) << "Polkit authentication completed with method" << method << "that was not requested";
        sendError(call, FailedError);
        startNextAuthentication();
        return;
    }

    auto *helper = new HelperProcess(m_helperProgram, this);
    connect(helper, &HelperProcess::ended, this, [this, helper, call](bool succeeded) {
        helper->deleteLater();
        if (succeeded)
            QDBusConnection::systemBus().send(call.createReply());
        else
            sendError(call, FailedError);
    });
    // Reads m_currentCookie before startNextAuthentication clears it. The helper's answer uses the
    // captured call, so it may arrive while the next authentication is already running.
    helper->run(HelperProcess::authenticatePolkitArguments(m_currentCookie, uint(uid)));
    startNextAuthentication();
}

// An aborted dialog cancels the current polkit call and moves on to the next one.
void PolkitAgent::handleAborted()
{
    if (m_currentCall.type() == QDBusMessage::InvalidMessage)
        return;
    sendError(m_currentCall, CancelledError);
    startNextAuthentication();
}

// Queued entries are searched first; an empty cookie matches any of them, but only the first match
// from this sender is removed.
void PolkitAgent::cancelAuthentication(const QString &cookie)
{
    if (!callerIsAuthority())
        return;
    const QString sender = message().service();
    for (int i = 0; i < m_queue.count(); ++i) {
        const Authentication &entry = m_queue.at(i);
        if ((cookie.isEmpty() || entry.cookie == cookie) && entry.call.service() == sender) {
            sendError(entry.call, CancelledError);
            m_queue.removeAt(i);
            return;
        }
    }
    if (m_currentCall.type() == QDBusMessage::InvalidMessage || m_currentCall.service() != sender)
        return;
    // The current call is canceled only on an equal cookie or an empty current cookie; an empty
    // argument does not match a current cookie "abc".
    if (m_currentCookie != cookie && !m_currentCookie.isEmpty())
        return;
    sendError(m_currentCall, CancelledError);
    // Cleared before the authenticator is canceled, so if cancel emits aborted, handleAborted
    // finds nothing current and does not reply twice.
    clearCurrent();
    m_authenticator->cancel();
    startNextAuthentication();
}

void PolkitAgent::clearCurrent()
{
    m_currentCall = QDBusMessage();
    m_currentCookie.clear();
    m_currentMethods = 0;
}

// Every error reply carries an empty message.
void PolkitAgent::sendError(const QDBusMessage &call, const QString &error)
{
    QDBusConnection::systemBus().send(call.createErrorReply(error, QString()));
}
