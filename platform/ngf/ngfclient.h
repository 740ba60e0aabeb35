#ifndef NGFCLIENT_H
#define NGFCLIENT_H

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The client of the non-graphical feedback daemon (sounds, vibration, lights for named events):
// "com.nokia.NonGraphicFeedback1.Backend" on the system bus, object
// "/com/nokia/NonGraphicFeedback1", interface "com.nokia.NonGraphicFeedback1", method
// Play(s event, a{sv} properties) → u. Without the daemon every call is a quiet no-op.
//
//   Ngf::Client feedback;
//   feedback.connect();
//   feedback.play(QStringLiteral("nfc_touch"));
namespace Ngf {

class Client : public QObject
{
    Q_OBJECT

public:
    explicit Client(QObject *parent = nullptr);
    // A seam for tests; the shell uses the system bus.
    Client(const QDBusConnection &connection, QObject *parent = nullptr);
    ~Client() override;

    // True when the daemon is on the bus now.
    bool connect();
    bool isConnected() const;
    void disconnect();

    // Asks the daemon to play `event`; returns a client-side event id, 0 when not connected.
    quint32 play(const QString &event);
    quint32 play(const QString &event, const QVariantMap &properties);

signals:
    void connectionStatus(bool connected);

private:
    class Private;
    Private *d;
};

} // namespace Ngf

#endif
