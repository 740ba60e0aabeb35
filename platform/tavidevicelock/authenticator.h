#ifndef TAVIDEVICELOCK_AUTHENTICATOR_H
#define TAVIDEVICELOCK_AUTHENTICATOR_H

#include <QObject>
#include <QVariantMap>

namespace TaviDeviceLock {

// Asks the device lock to confirm the user by one of the allowed methods; the answer comes as
// permissionGranted(method) or aborted().
class Authenticator : public QObject
{
    Q_OBJECT
public:
    enum Method { SecurityCode = 0x1, Fingerprint = 0x2, Confirmation = 0x1000 };
    Q_DECLARE_FLAGS(Methods, Method)
    Q_FLAG(Methods)

    explicit Authenticator(QObject *parent = nullptr);
    ~Authenticator() override;

    void requestPermission(const QString &message, const QVariantMap &properties, Methods methods);
    void cancel();

signals:
    void permissionGranted(int method);
    void aborted();

private:
    QString objectPath() const { return m_objectPath; }

    // Paths carry a counter, never a heap address.
    const QString m_objectPath;

    QObject *m_endpoint;
};

} // namespace TaviDeviceLock

Q_DECLARE_OPERATORS_FOR_FLAGS(TaviDeviceLock::Authenticator::Methods)

#endif
