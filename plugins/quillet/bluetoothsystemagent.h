#ifndef BLUETOOTHSYSTEMAGENT_H
#define BLUETOOTHSYSTEMAGENT_H

#include <BluezQt/Agent>
#include <BluezQt/Types>

#include <QDBusContext>
#include <QHash>
#include <QSharedPointer>
#include <QStringList>

class BluetoothNameInitializer;
class BluetoothRequest;
class BluetoothRequestProxy;
class QDBusServiceWatcher;

namespace BluezQt {
class PendingCall;
}

// The system's pairing agent. Every request of the Bluetooth daemon goes to the Bluetooth UI
// service ("/agent_ui" of "com.korvo.Bluetooth" on the session bus) without waiting; requests
// that need an answer wait under an id until the UI's QML calls replyToAgentRequest. Ids come
// from a counter and are never reused while a request holds them. Calls of the agent are taken
// only from the current owner of "org.bluez": anyone else on the system bus is refused before
// a request exists.
class BluetoothSystemAgent : public BluezQt::Agent, protected QDBusContext
{
    Q_OBJECT

public:
    enum Action {
        Compare = 0,
        EnterPasskey = 1,
        EnterPin = 2,
        DisplayPasskey = 3,
        DisplayPin = 4,
        Authorize = 5,
        AuthorizeServiceConnection = 6,
    };
    Q_ENUM(Action)

    explicit BluetoothSystemAgent(QObject *parent = nullptr);
    ~BluetoothSystemAgent() override;

    Q_INVOKABLE void replyToAgentRequest(int requestId, int error, const QString &passkey);
    Q_INVOKABLE void pairWithDevice(const QString &deviceAddress);

    // Seams for tests: how long an accepted pairing is followed (10 s when the device already
    // reports paired, else 60 s), and where the requests go.
    void setPairingConfirmationTimeouts(int pairedMs, int unpairedMs);
    void setUiService(const QString &service);
    // Requests waiting for the UI's answer.
    int openRequestCount() const;

    QDBusObjectPath objectPath() const override;
    Capability capability() const override;
    void requestPinCode(BluezQt::DevicePtr device, const BluezQt::Request<QString> &request) override;
    void displayPinCode(BluezQt::DevicePtr device, const QString &pinCode) override;
    void requestPasskey(BluezQt::DevicePtr device, const BluezQt::Request<quint32> &request) override;
    void displayPasskey(BluezQt::DevicePtr device, const QString &passkey, const QString &entered) override;
    void requestConfirmation(BluezQt::DevicePtr device, const QString &passkey,
                             const BluezQt::Request<> &request) override;
    void requestAuthorization(BluezQt::DevicePtr device, const BluezQt::Request<> &request) override;
    void authorizeService(BluezQt::DevicePtr device, const QString &uuid, const BluezQt::Request<> &request) override;
    void cancel() override;
    void release() override;

signals:
    void pairingResultConfirmed();

private:
    // True for a call from BlueZ; any other caller gets an error reply and a warning is logged.
    bool calledByBluez(const char *method) const;
    void handleUsableAdapterChanged(const BluezQt::AdapterPtr &adapter);
    void registerAgent();
    void handleRegistered(BluezQt::PendingCall *call);
    void handleBluezUnregistered();

    void sendPairingAction(const BluezQt::DevicePtr &device, Action action, const QString &text,
                           std::unique_ptr<BluetoothRequestProxy> proxy);
    int storeRequest(BluetoothRequest *request);
    // The UI shows one request at a time: the one it showed before a new one is rejected.
    void rejectOpenRequests();
    void handlePairingResult(const QString &address, bool success);
    void handlePairingCallFinished(BluezQt::PendingCall *call);
    void notifyActionError(int error);
    void callUi(const QString &method, const QVariantList &arguments);

    QSharedPointer<BluezQt::Manager> m_manager;
    QHash<qint64, BluetoothRequest *> m_requests;
    QStringList m_initiatedPairings;
    QStringList m_registeredAdapters;
    QDBusServiceWatcher *m_bluezWatcher;
    BluetoothNameInitializer *m_nameInitializer;
    bool m_registering = false;
    int m_lastRequestId = 0;
    int m_pairedTimeoutMs = 10000;
    int m_unpairedTimeoutMs = 60000;
    QString m_uiService = QStringLiteral("com.korvo.Bluetooth");
};

#endif
