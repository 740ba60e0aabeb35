#include "authenticator.h"

#include "devicelockservice.h"

#include <QDBusConnection>
#include <QDBusObjectPath>

namespace TaviDeviceLock {

namespace {

class AuthenticatorEndpoint : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    explicit AuthenticatorEndpoint(Authenticator *authenticator)
        : QObject(authenticator)
        , m_authenticator(authenticator)
    {
    }

public slots:
    void PermissionGranted(uint method)
    {
        if (Service::callerIsService(*this))
            emit m_authenticator->permissionGranted(int(method));
    }
    void Aborted()
    {
        if (Service::callerIsService(*this))
            emit m_authenticator->aborted();
    }

private:
    Authenticator *m_authenticator;
};

} // namespace

Authenticator::Authenticator(QObject *parent)
    : QObject(parent)
    , m_objectPath(QStringLiteral("/org/velmoraos/devicelock/authenticator%1").arg(Service::nextObjectNumber()))
    , m_endpoint(new AuthenticatorEndpoint(this))
{
    QDBusConnection::systemBus().registerObject(objectPath(), Service::clientInterface(), m_endpoint,
                                                QDBusConnection::ExportAllSlots);
}

Authenticator::~Authenticator()
{
    QDBusConnection::systemBus().unregisterObject(objectPath());
}

void Authenticator::requestPermission(const QString &message, const QVariantMap &properties, Methods methods)
{
    Service::call(QStringLiteral("RequestPermission"),
                  { QVariant::fromValue(QDBusObjectPath(objectPath())), message, properties, uint(methods) });
}

void Authenticator::cancel()
{
    Service::call(QStringLiteral("CancelPermission"), { QVariant::fromValue(QDBusObjectPath(objectPath())) });
}

} // namespace TaviDeviceLock

#include "authenticator.moc"
