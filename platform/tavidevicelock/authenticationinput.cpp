/*
 * Exposes a device-lock authentication input on the system bus: each input gets its own object
 * path, and while it is registered an InputEndpoint exported there turns the service's calls into
 * the input's signals. Requests to the service go through Service::call with that path and are
 * sent only while registered.
 */
#include "authenticationinput.h"

#include "devicelockservice.h"

#include <QDBusConnection>
#include <QDBusObjectPath>

namespace TaviDeviceLock {

namespace {

// Receives the service's calls for one input and passes them on as the input's signals.
class InputEndpoint : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    explicit InputEndpoint(AuthenticationInput *input)
        : QObject(input)
        , m_input(input)
    {
    }

public slots:
    // Each slot is exported as a D-Bus method of the same name and emits only when
    // Service::callerIsService accepts the message being handled, reached through QDBusContext.
    void AuthenticationStarted(int feedback, const QVariantMap &data)
    {
        if (Service::callerIsService(*this))
            emit m_input->authenticationStarted(feedback, data);
    }
    void AuthenticationUnavailable(int error)
    {
        if (Service::callerIsService(*this))
            emit m_input->authenticationUnavailable(error);
    }
    void AuthenticationEnded(bool confirmed)
    {
        if (Service::callerIsService(*this))
            emit m_input->authenticationEnded(confirmed);
    }
    void Feedback(int feedback, const QVariantMap &data)
    {
        if (Service::callerIsService(*this))
            emit m_input->feedback(feedback, data);
    }
    void Error(int error)
    {
        if (Service::callerIsService(*this))
            emit m_input->error(error);
    }

private:
    AuthenticationInput *m_input;
};

} // namespace

AuthenticationInput::AuthenticationInput(int type, QObject *parent)
    : QObject(parent)
    , m_objectPath(QStringLiteral("/org/velmoraos/devicelock/input%1").arg(Service::nextObjectNumber()))
    , m_type(type)
{
}

AuthenticationInput::~AuthenticationInput()
{
    // When registered, sends UnregisterAuthenticationInput and removes the exported object before
    // the input goes away.
    setRegistered(false);
}

void AuthenticationInput::setRegistered(bool registered)
{
    if (m_registered == registered)
        return;
    m_registered = registered;
    const QDBusObjectPath path(objectPath());
    if (registered) {
        m_endpoint = new InputEndpoint(this);
        // Exported before RegisterAuthenticationInput is sent, so the path already answers when
        // the service learns of it.
        QDBusConnection::systemBus().registerObject(path.path(), Service::clientInterface(), m_endpoint,
                                                    QDBusConnection::ExportAllSlots);
        Service::call(QStringLiteral("RegisterAuthenticationInput"), { QVariant::fromValue(path), m_type });
        return;
    }
    // The reverse order: the service is told first, then the object is removed and the endpoint
    // deleted.
    Service::call(QStringLiteral("UnregisterAuthenticationInput"), { QVariant::fromValue(path) });
    QDBusConnection::systemBus().unregisterObject(path.path());
    delete m_endpoint;
    m_endpoint = nullptr;
}

void AuthenticationInput::setActive(bool active)
{
    if (m_active == active)
        return;
    // Remembered while unregistered but sent only when registered; registering later does not send
    // it.
    m_active = active;
    if (m_registered)
        Service::call(QStringLiteral("SetInputActive"), { QVariant::fromValue(QDBusObjectPath(objectPath())), active });
}

void AuthenticationInput::enterSecurityCode(const QString &code)
{
    if (m_registered)
        Service::call(QStringLiteral("EnterSecurityCode"), { QVariant::fromValue(QDBusObjectPath(objectPath())), code });
}

void AuthenticationInput::cancel()
{
    if (m_registered)
        Service::call(QStringLiteral("CancelInput"), { QVariant::fromValue(QDBusObjectPath(objectPath())) });
}

} // namespace TaviDeviceLock

#include "authenticationinput.moc"
