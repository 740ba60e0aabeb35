/*
 * Sends the device-lock service permission requests and receives its answers on the system bus.
 * Each Authenticator exports an AuthenticatorEndpoint at its own numbered path.
 * requestPermission() and cancel() send asynchronous calls that name that path and the request's
 * number, and the endpoint passes the service's answers to handleAnswer(), which acts only on the
 * request still open.
 */
#include "authenticator.h"

#include "devicelockservice.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QLoggingCategory>

#include <limits>

namespace TaviDeviceLock {

Q_LOGGING_CATEGORY(lcDeviceLock, "org.velmoraos.devicelock", QtWarningMsg)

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
    void PermissionGranted(uint request, uint method)
    {
        // Calls from any sender other than the service's current owner are answered with
        // AccessDenied and never reach the authenticator.
        if (Service::callerIsService(*this))
            m_authenticator->handleAnswer(request, true, int(method));
    }
    void Aborted(uint request)
    {
        if (Service::callerIsService(*this))
            m_authenticator->handleAnswer(request, false, 0);
    }

private:
    Authenticator *m_authenticator;
};

Authenticator::Authenticator(QObject *parent)
    : QObject(parent)
    , m_objectPath(QStringLiteral("/org/velmoraos/devicelock/authenticator%1").arg(Service::nextObjectNumber()))
    , m_endpoint(new AuthenticatorEndpoint(this))
{
    // ExportAllSlots publishes PermissionGranted and Aborted under the client interface, on the
    // object the service answers to.
    QDBusConnection::systemBus().registerObject(objectPath(), Service::clientInterface(), m_endpoint,
                                                QDBusConnection::ExportAllSlots);
}

Authenticator::~Authenticator()
{
    QDBusConnection::systemBus().unregisterObject(objectPath());
}

void Authenticator::requestPermission(const QString &message, const QVariantMap &properties, Methods methods)
{
    if (m_openRequest != 0) {
        qCWarning(lcDeviceLock) << "Permission requested while an earlier request is still open";
        return;
    }
    // Never 0, which stands for no request.
    m_lastRequest = m_lastRequest == std::numeric_limits<uint>::max() ? 1 : m_lastRequest + 1;
    m_openRequest = m_lastRequest;
    Service::call(QStringLiteral("RequestPermission"),
                  { QVariant::fromValue(QDBusObjectPath(objectPath())), m_openRequest, message, properties, uint(methods) });
}

void Authenticator::cancel()
{
    if (m_openRequest == 0)
        return;
    Service::call(QStringLiteral("CancelPermission"), { QVariant::fromValue(QDBusObjectPath(objectPath())), m_openRequest });
    m_openRequest = 0;
}

void Authenticator::handleAnswer(uint request, bool granted, int method)
{
    // Zero is never issued, so an answer naming 0 is dropped even while no request is open and
    // m_openRequest is also 0.
    if (request == 0 || request != m_openRequest) {
        qCDebug(lcDeviceLock) << "Dropping the device lock's answer to request" << request << "that is no longer open";
        return;
    }
    // Cleared before emitting, so a connected slot may start the next request at once.
    m_openRequest = 0;
    if (granted)
        emit permissionGranted(method);
    else
        emit aborted();
}

} // namespace TaviDeviceLock

#include "authenticator.moc"
