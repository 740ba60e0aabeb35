/*
 * Binds a connection to one service, object path and interface, so callers name only the method
 * and arguments.
 */
#include "interface.h"

namespace TaviDBus {

Interface::Interface(QObject *parent, const Connection &connection, const QString &service, const QString &path,
                     const QString &interface)
    : QObject(parent)
    , m_connection(connection)
    , m_service(service)
    , m_path(path)
    , m_interface(interface)
{
}

Response *Interface::call(const QString &method, const QVariantList &arguments, QObject *context)
{
    // Without a context the Response is a child of this interface, so deleting the interface drops
    // its pending answers.
    return m_connection->callMethod(context ? context : this, m_service, m_path, m_interface, method, arguments);
}

} // namespace TaviDBus
