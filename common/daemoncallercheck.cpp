#include "daemoncallercheck.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>

bool DaemonCallerCheck::fromDaemon(const QDBusContext &context, const QString &daemonService)
{
    if (!context.calledFromDBus())
        return true;

    // Asked at every call: a restarted daemon owns its name under a new unique name.
    const QDBusReply<QString> owner = context.connection().interface()->serviceOwner(daemonService);
    const QString sender = context.message().service();
    if (owner.isValid() && !sender.isEmpty() && owner.value() == sender)
        return true;

    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("Only %1 may call this method").arg(daemonService));
    return false;
}
