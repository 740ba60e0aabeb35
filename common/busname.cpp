/*
 * Claims a well-known bus name in two tries: a plain registration on the connection first, then a
 * queued request through the bus daemon that never replaces the current holder.
 */
#include "busname.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDebug>
#include <QLoggingCategory>

namespace Quillet {

bool claimBusName(QDBusConnection bus, const QString &name, const char *failure, const QLoggingCategory *category)
{
    const QLoggingCategory &log = category ? *category : *QLoggingCategory::defaultCategory();
    // Owned at once, the connection also knows the name as its own and delivers its own calls
    // to it in process.
    if (bus.registerService(name))
        return true;
    // Without the bus daemon's interface no queued request can be made, so the claim fails at
    // once.
    QDBusConnectionInterface *interface = bus.interface();
    if (!interface) {
        qCWarning(log, "%s", failure);
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        interface->registerService(name, QDBusConnectionInterface::QueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
    // Only ServiceRegistered makes the name ours now; ServiceQueued leaves the request waiting, so
    // the name comes later when its holder lets go.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;

    qCWarning(log, "%s", failure);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceQueued)
        qCWarning(log) << "Waiting for" << name << "to be released by its current owner";
    else
        qCWarning(log) << "The bus refused" << name << reply.error().message();
    return false;
}

} // namespace Quillet
