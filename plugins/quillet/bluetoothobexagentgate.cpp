/*
 * Puts a checking adaptor in front of BluezQt's OBEX agent adaptor. install() adds a gate unless
 * the newest adaptor of the interface already is one. Each incoming call is checked against the
 * daemon's name while it is still being delivered. A pushed transfer's path then goes to
 * `approve`, and the call is invoked directly on BluezQt's adaptor with the same arguments. If no
 * BluezQt adaptor can be found or invoked, the caller gets a Failed error.
 */
#include "bluetoothobexagentgate.h"
#include "daemoncallercheck.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDebug>
#include <QMetaClassInfo>

namespace {

const QString ObexDaemon = QStringLiteral("org.bluez.obex");
const char AgentInterface[] = "org.bluez.obex.Agent1";

// Both BluezQt's adaptor and a gate match, since each declares the same interface in its class
// info.
bool exportsAgentInterface(const QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    const int info = meta->indexOfClassInfo("D-Bus Interface");
    return qobject_cast<const QDBusAbstractAdaptor *>(object) && info >= 0
        && qstrcmp(meta->classInfo(info).value(), AgentInterface) == 0;
}

} // namespace

BluetoothObexAgentGate::BluetoothObexAgentGate(QObject *agent, const QDBusContext &context,
                                               const std::function<void(const QString &)> &approve)
    : QDBusAbstractAdaptor(agent)
    , m_context(context)
    , m_approve(approve)
{
}

void BluetoothObexAgentGate::install(QObject *agent, const QDBusContext &context,
                                     const std::function<void(const QString &)> &approve)
{
    const QObjectList children = agent->children();
    // children() is in creation order, so walking from the back finds the newest adaptor first,
    // and only that one decides. When no adaptor matches at all, a gate is still created.
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (!exportsAgentInterface(*child))
            continue;
        if (qobject_cast<BluetoothObexAgentGate *>(*child))
            return;
        break;
    }
    new BluetoothObexAgentGate(agent, context, approve);
}

QString BluetoothObexAgentGate::AuthorizePush(const QDBusObjectPath &transfer, const QDBusMessage &message)
{
    // A refused call is neither approved nor forwarded.
    if (!calledByDaemon("AuthorizePush"))
        return QString();
    // Recorded before forwarding, so the path is already approved whenever BluezQt's slot asks the
    // agent about it.
    m_approve(transfer.path());
    forward("AuthorizePush", Q_ARG(QDBusObjectPath, transfer), Q_ARG(QDBusMessage, message));
    return QString();
}

void BluetoothObexAgentGate::Cancel()
{
    if (calledByDaemon("Cancel"))
        forward("Cancel");
}

void BluetoothObexAgentGate::Release()
{
    if (calledByDaemon("Release"))
        forward("Release");
}

bool BluetoothObexAgentGate::calledByDaemon(const char *method) const
{
    if (DaemonCallerCheck::fromDaemon(m_context, ObexDaemon))
        return true;
    qWarning() << "Refused Bluetooth OBEX agent call" << method << "from" << m_context.message().service();
    return false;
}

QObject *BluetoothObexAgentGate::bluezAdaptor() const
{
    const QObjectList children = parent()->children();
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        // Gates are skipped, so a gate never forwards to another gate.
        if (exportsAgentInterface(*child) && !qobject_cast<BluetoothObexAgentGate *>(*child))
            return *child;
    }
    return nullptr;
}

void BluetoothObexAgentGate::forward(const char *method, QGenericArgument first, QGenericArgument second)
{
    // BluezQt's slot answers the call itself, at once or later, from the message it is given.
    QObject *adaptor = bluezAdaptor();
    // A direct call runs BluezQt's slot inside this delivery, while the agent's context still
    // holds the incoming message. The method name must match BluezQt's slot exactly.
    if (adaptor && QMetaObject::invokeMethod(adaptor, method, Qt::DirectConnection, first, second))
        return;
    qWarning() << "Cannot hand Bluetooth OBEX agent call" << method << "to BluezQt";
    // An error is sent only while a D-Bus call is being delivered; otherwise the failure is only
    // logged.
    if (m_context.calledFromDBus())
        m_context.sendErrorReply(QDBusError::Failed, QStringLiteral("The agent cannot take this call"));
}
