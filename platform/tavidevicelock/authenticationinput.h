#ifndef TAVIDEVICELOCK_AUTHENTICATIONINPUT_H
#define TAVIDEVICELOCK_AUTHENTICATIONINPUT_H

#include <QObject>
#include <QVariantMap>

namespace TaviDeviceLock {

// The input that collects the security code for the device lock. Once registered, the
// device-lock service tells it when an authentication starts, gives feedback and ends; the
// prompt passes the entered code back with enterSecurityCode().
class AuthenticationInput : public QObject
{
    Q_OBJECT
public:
    enum Feedback { EnterSecurityCode = 0, IncorrectSecurityCode = 1, AttemptsRemaining = 2 };
    Q_ENUM(Feedback)
    enum Error { LockedOut = 1, SoftwareError = 2 };
    Q_ENUM(Error)

    explicit AuthenticationInput(int type = 0, QObject *parent = nullptr);
    ~AuthenticationInput() override;

    bool isRegistered() const { return m_registered; }
    Q_INVOKABLE void setRegistered(bool registered);
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void enterSecurityCode(const QString &code);
    Q_INVOKABLE void cancel();

signals:
    void authenticationStarted(int feedback, const QVariantMap &data);
    void authenticationUnavailable(int error);
    void authenticationEnded(bool confirmed);
    void feedback(int feedback, const QVariantMap &data);
    void error(int error);

private:
    QString objectPath() const { return m_objectPath; }

    // Paths carry a counter, never a heap address.
    const QString m_objectPath;

    int m_type;
    bool m_registered = false;
    bool m_active = false;
    QObject *m_endpoint = nullptr;
};

} // namespace TaviDeviceLock

#endif
