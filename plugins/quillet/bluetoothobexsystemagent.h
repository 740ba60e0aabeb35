#ifndef BLUETOOTHOBEXSYSTEMAGENT_H
#define BLUETOOTHOBEXSYSTEMAGENT_H

#include <BluezQt/ObexAgent>
#include <BluezQt/Request>
#include <BluezQt/Types>

#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedPointer>

#include <functional>

namespace BluezQt {
class ObexManager;
}

// The agent of the OBEX daemon for files pushed to this device. Each push goes to the UI
// ("/agent_ui" of "com.korvo.obex" on the session bus) without waiting, flagged pre-approved
// when the device is trusted or completed a push the user accepted less than 9999 s ago
// (monotonic clock) in its current connection; the agent accepts a pre-approved push itself, and
// the flag only tells the UI that nothing is to be asked. The reply names the file by a single
// sanitised name that no file in the daemon's download directory and no other open push has,
// and the UI is shown that name: the sender's name never chooses a path nor replaces a file. Calls of the agent are taken only from the current owner of
// "org.bluez.obex" (see BluetoothObexAgentGate); a push the gate did not let through is refused.
class BluetoothObexSystemAgent : public BluezQt::ObexAgent, protected QDBusContext
{
    Q_OBJECT

public:
    explicit BluetoothObexSystemAgent(QObject *parent = nullptr);
    ~BluetoothObexSystemAgent() override;

    Q_INVOKABLE void replyToObexAgentRequest(const QString &transferPath, bool acceptFile);
    Q_INVOKABLE void cancelTransfer(const QString &transferPath);

    // The name a pushed file is stored under, before a taken name is varied: the last component
    // of the sender's name, without leading dots, control or format characters, line breaks or
    // separators, at most 200 bytes of whole characters, keeping the extension when it is cut;
    // "file" when nothing is left.
    static QString safeFileName(const QString &remoteName);

    // Seams for tests: the monotonic clock in milliseconds, and where the requests go.
    void setClock(const std::function<qint64()> &clock);
    void setUiService(const QString &service);
    // Where the daemon stores what it receives: its default, the "obexd" folder of the user's
    // cache directory.
    void setDownloadDirectory(const QString &directory);

    QDBusObjectPath objectPath() const override;
    void authorizePush(BluezQt::ObexTransferPtr transfer, BluezQt::ObexSessionPtr session,
                       const BluezQt::Request<QString> &request) override;
    void cancel() override;
    void release() override;

private slots:
    void handleTransferProperties(const QString &interface, const QVariantMap &changed,
                                  const QStringList &invalidated, const QDBusMessage &message);

private:
    struct TransferInfo
    {
        BluezQt::ObexTransferPtr transfer;
        qulonglong size = 0;
        QString sessionPath;
        QString deviceAddress;
        BluezQt::Request<QString> request;
        QString storedName; // held for this push while it is open
        bool answered = false;
        bool accepted = false;
    };

    void startObexService();
    void handleOperationalChanged(bool operational);
    void handleDeviceChanged(const BluezQt::DevicePtr &device);
    bool isRecentSender(const QString &address) const;
    void followTransferProperties(const QString &path, bool follow);
    void handleStatusChanged(const QString &path, int status);
    int indexOf(const QString &path) const;
    // safeFileName(remoteName), or its first variant "name (N).ext" that is free; empty when
    // none is.
    QString freeFileName(const QString &remoteName, const QString &forPath) const;
    bool isTaken(const QString &name, const QString &forPath) const;
    void callUi(const QString &method, const QVariantList &arguments);

    QList<TransferInfo> m_transfers;
    QSharedPointer<BluezQt::Manager> m_manager;
    BluezQt::ObexManager *m_obexManager;
    QHash<QString, qint64> m_recentSenders;
    QSet<QString> m_approvedPushes; // transfer paths the daemon asked about, not yet handled
    std::function<qint64()> m_clock;
    QString m_uiService = QStringLiteral("com.korvo.obex");
    QString m_downloadDirectory;
};

#endif
