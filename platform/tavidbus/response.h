#ifndef TAVIDBUS_RESPONSE_H
#define TAVIDBUS_RESPONSE_H

#include <QDBusError>
#include <QDBusPendingCall>
#include <QObject>
#include <QVariantList>

namespace TaviDBus {

// The answer to one method call: emits exactly one of success() or failure() and then deletes
// itself. Deleting it earlier drops the answer.
class Response : public QObject
{
    Q_OBJECT
public:
    explicit Response(const QDBusPendingCall &call, QObject *parent = nullptr);

signals:
    void success(const QVariantList &arguments);
    void failure(const QDBusError &error);
};

} // namespace TaviDBus

#endif
