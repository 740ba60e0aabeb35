/*
 * Holds the helpers that the device-lock client objects share: calls to the service that do not
 * wait for an answer, path numbers unique in the process, and a check that an incoming call comes
 * from the service's name owner.
 */
#include "devicelockservice.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace TaviDeviceLock {
namespace Service {

void call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(name(), path(), interface(), method);
    message.setArguments(arguments);
    QDBusConnection::systemBus().asyncCall(message);
}

quint64 nextObjectNumber()
{
    static quint64 last = 0;
    return ++last;
}

bool callerIsService(const QDBusContext &context)
{
    QDBusConnectionInterface *bus = context.connection().interface();
    const QDBusReply<QString> owner = bus ? bus->serviceOwner(name()) : QDBusReply<QString>();
    // Compares the sender's unique name with the current owner of the service name; a missing bus
    // interface or a failed lookup denies the call.
    if (owner.isValid() && owner.value() == context.message().service())
        return true;
    context.sendErrorReply(QDBusError::AccessDenied, QString());
    return false;
}

} // namespace Service
} // namespace TaviDeviceLock
