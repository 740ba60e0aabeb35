#ifndef TAVIDBUS_INTERFACE_H
#define TAVIDBUS_INTERFACE_H

#include "connection.h"

#include <QObject>

namespace TaviDBus {

class Response;

// A call target: connection, service, object path and interface.
class Interface : public QObject
{
    Q_OBJECT
public:
    Interface(QObject *parent, const Connection &connection, const QString &service, const QString &path,
              const QString &interface);

    Connection connection() const { return m_connection; }
    QString service() const { return m_service; }
    QString path() const { return m_path; }
    QString interface() const { return m_interface; }

    // The answer goes to `context` (this interface when none is given).
    Response *call(const QString &method, const QVariantList &arguments = QVariantList(), QObject *context = nullptr);

private:
    Connection m_connection;
    QString m_service;
    QString m_path;
    QString m_interface;
};

} // namespace TaviDBus

#endif
