#ifndef BLUETOOTHSESSION_H
#define BLUETOOTHSESSION_H


#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class NetworkManager;
class NetworkTechnology;
class QQuickView;

// Keeps Bluetooth powered while clients hold sessions ("com.korvo.Bluetooth" at
// "/BluetoothSessionControl" on the session bus). When the last session ends and this service
// had powered Bluetooth on, a countdown window offers to keep it on; unless the user cancels,
// Bluetooth is powered off. Bluetooth that someone else turned on is never turned off here.
//
// Any process may open and close sessions; a client holds at most MaximumSessionsPerClient
// sessions; a client that leaves the bus (or has left before its call is handled) ends all of
// its sessions.
class BluetoothSession : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(int sessionCount READ sessionCount NOTIFY sessionCountChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    static constexpr int MaximumSessionsPerClient = 16;

    explicit BluetoothSession(QObject *parent = nullptr);
    ~BluetoothSession() override;

    int sessionCount() const;
    bool active() const;

    void startSession();
    void holdSession();
    void endSession();

    // Seam for tests: the wait before the countdown shows (7 s).
    void setCountdownDelay(int milliseconds);

signals:
    void sessionCountChanged();
    void activeChanged();
    void turningBluetoothOn();

private slots:
    // Connected by name to the countdown document's signals.
    void handleCountdownCanceled();
    void handleCountdownTriggered();
    void handleCountdownMask(int x, int y, int width, int height);
    // Connected by name to the bus daemon's NameOwnerChanged.
    void handleNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    bool openSession(const QString &client);
    void closeSession(const QString &client);
    void handleClientLeft(const QString &client);
    void updateTechnology();
    void checkPowerOn();
    void handlePoweredChanged(bool powered);
    void handlePowerOnFailed();
    void showCountdown();
    bool createCountdownView();
    void setActive(bool active);
    QString caller() const;

    QQuickView *m_countdownView = nullptr;
    NetworkManager *m_networkManager;
    QPointer<NetworkTechnology> m_technology;
    QStringList m_sessions;
    QStringList m_pendingStarts;
    bool m_countdownVisible = false;
    bool m_switchOffWhenDone = false;
    bool m_poweringOn = false;
    bool m_active = false;
    QTimer m_countdownTimer;
};

#endif
