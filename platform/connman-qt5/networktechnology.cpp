/*
 * Caches one technology's Type and Powered, seeded from the properties the manager passes and kept
 * current by PropertyChanged on the technology's own path. setPowered() leaves the cache alone: it
 * sends SetProperty asynchronously, and only ConnMan's later PropertyChanged updates m_powered and
 * emits poweredChanged(). An error reply emits poweredChangeFailed() instead.
 */
#include "networktechnology.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {

const QString Service = QStringLiteral("net.connman");
const QString Interface = QStringLiteral("net.connman.Technology");

} // namespace

NetworkTechnology::NetworkTechnology(const QString &path, const QVariantMap &properties, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_type(properties.value(QStringLiteral("Type")).toString())
    , m_powered(properties.value(QStringLiteral("Powered")).toBool())
{
    QDBusConnection::systemBus().connect(Service, m_path, Interface, QStringLiteral("PropertyChanged"), this,
                                         SLOT(handlePropertyChanged(QString, QDBusVariant)));
}

QString NetworkTechnology::path() const
{
    return m_path;
}

QString NetworkTechnology::type() const
{
    return m_type;
}

bool NetworkTechnology::powered() const
{
    return m_powered;
}

void NetworkTechnology::setPowered(bool powered)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, m_path, Interface, QStringLiteral("SetProperty"));
    // Wrapping the value in QDBusVariant sends it as a D-Bus variant, the type SetProperty's
    // second argument takes.
    call << QStringLiteral("Powered") << QVariant::fromValue(QDBusVariant(powered));
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        // The reply carries no values; only an error matters.
        const QDBusPendingReply<> reply = *watcher;
        if (!reply.isError())
            return;
        qWarning() << "Setting technology power failed:" << reply.error().message();
        emit poweredChangeFailed();
    });
}

void NetworkTechnology::handlePropertyChanged(const QString &name, const QDBusVariant &value)
{
    if (name != QLatin1String("Powered"))
        return;
    const bool powered = value.variant().toBool();
    // A repeated value, such as the answer to our own SetProperty when nothing changed, emits
    // nothing.
    if (powered == m_powered)
        return;
    m_powered = powered;
    emit poweredChanged(m_powered);
}
