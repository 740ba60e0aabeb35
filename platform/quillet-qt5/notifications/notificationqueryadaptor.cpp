/*
 * Exports GetNotifications on the second interface by forwarding each call to the parent adaptor,
 * which holds the caller's D-Bus context.
 */
#include "notificationqueryadaptor.h"

const char *const NotificationQueryAdaptor::InterfaceName = "org.velmoraos.quillet.Notifications";

NotificationQueryAdaptor::NotificationQueryAdaptor(NotificationManagerAdaptor *parent)
    : QDBusAbstractAdaptor(parent)
    , m_manager(parent)
{
}

QList<NotificationData> NotificationQueryAdaptor::GetNotifications(const QString &owner)
{
    return m_manager->callersNotifications(owner);
}
