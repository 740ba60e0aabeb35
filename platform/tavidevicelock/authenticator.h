#ifndef TAVIDEVICELOCK_AUTHENTICATOR_H
#define TAVIDEVICELOCK_AUTHENTICATOR_H

#include <QObject>
#include <QVariantMap>

namespace TaviDeviceLock {

// Asks the device lock to confirm the user by one of the allowed methods; the answer comes as
// permissionGranted(method) or aborted().
//
// Each request carries its own number to the service and back. Only the answer to the request
// still open is passed on: once it is answered or cancelled, a late grant or abort for it (one
// the service sent before it saw the cancel) is dropped and can never be taken for the next one.
class Authenticator : public QObject
{
    Q_OBJECT
public:
    enum Method { SecurityCode = 0x1, Fingerprint = 0x2, Confirmation = 0x1000 };
    Q_DECLARE_FLAGS(Methods, Method)
    Q_FLAG(Methods)

    explicit Authenticator(QObject *parent = nullptr);
    ~Authenticator() override;

    // Refused with a warning while an earlier request is still open: cancel() it first.
    void requestPermission(const QString &message, const QVariantMap &properties, Methods methods);
    void cancel();
    bool isRequestOpen() const { return m_openRequest != 0; }

signals:
    void permissionGranted(int method);
    void aborted();

private:
    friend class AuthenticatorEndpoint;
    void handleAnswer(uint request, bool granted, int method);
    QString objectPath() const { return m_objectPath; }

    // Paths carry a counter, never a heap address.
    const QString m_objectPath;

    QObject *m_endpoint;
    uint m_lastRequest = 0;
    // The number of the request waiting for its answer; 0 when none is.
    uint m_openRequest = 0;
};

} // namespace TaviDeviceLock

Q_DECLARE_OPERATORS_FOR_FLAGS(TaviDeviceLock::Authenticator::Methods)

#endif
