#include "busname.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDebug>

namespace Quillet {

bool claimBusName(QDBusConnection bus, const QString &name, const char *failure)
{
    // Owned at once, the connection also knows the name as its own and delivers its own calls
    // to it in process.
    if (bus.registerService(name))
        return true;
    QDBusConnectionInterface *interface = bus.interface();
    if (!interface) {
        qWarning("%s", failure);
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        interface->registerService(name, QDBusConnectionInterface::QueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;

    qWarning("%s", failure);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceQueued)
        qWarning() << "Waiting for" << name << "to be released by its current owner";
    else
        qWarning() << "The bus refused" << name << reply.error().message();
    return false;
}

} // namespace Quillet
