#include "response.h"

#include <QDBusPendingCallWatcher>
#include <QPointer>

namespace TaviDBus {

Response::Response(const QDBusPendingCall &call, QObject *parent)
    : QObject(parent)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        const QDBusMessage reply = finished->reply();
        // A receiver may delete the response's owner, and with it the response, while it is told.
        QPointer<Response> self(this);
        if (reply.type() == QDBusMessage::ReplyMessage)
            emit success(reply.arguments());
        else
            emit failure(QDBusError(reply));
        if (self)
            deleteLater();
    });
}

} // namespace TaviDBus
