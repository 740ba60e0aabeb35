#ifndef POLKITAGENT_H
#define POLKITAGENT_H

#include "polkittypes.h"
#include "refusallog.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQueue>

namespace TaviDeviceLock {
class Authenticator;
}
class PolkitAgentAdaptor;
class QDBusPendingCallWatcher;

// The login session's polkit authentication agent: lets the device lock confirm the user (code,
// fingerprint or confirmation) and has the helper answer polkit for the matching identity.
// Authentications run one at a time in arrival order. Only polkit itself (the owner of its
// name) or root may begin or cancel them.
class PolkitAgent : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    // The device-lock methods and the identities they stand for.
    enum Method { SecurityCodeMethod = 1, FingerprintMethod = 2, OwnerMethod = 0x1000 };

    explicit PolkitAgent(QObject *parent = nullptr);
    PolkitAgent(const QString &helperProgram, QObject *parent = nullptr);
    ~PolkitAgent() override;

    // Registers with the polkit authority for this process's login session.
    void registerAgent();
    // The login session to register for; read from the process at construction.
    void setSessionId(const QString &sessionId);
    uint ownerUid() const { return m_ownerUid; }
    // Refused callers are logged at most this often; for tests.
    void setRefusalLogInterval(qint64 milliseconds) { m_refusalLog.setInterval(milliseconds); }

    // Called by the adaptor, for the D-Bus call being handled.
    void beginAuthentication(const QString &message, const QMap<QString, QString> &details,
                             const QString &cookie, const QVector<PolkitIdentity> &identities);
    void cancelAuthentication(const QString &cookie);

signals:
    // The login manager answered (or failed to), and the device lock is listened to.
    void ready();

private:
    struct Authentication
    {
        QDBusMessage call;
        QString cookie;
        QString message;
        QMap<QString, QString> details;
        QVector<PolkitIdentity> identities;
    };

    bool callerIsAuthority();
    void handleSessions(QDBusPendingCallWatcher *watcher);
    void startNextAuthentication();
    void handlePermissionGranted(int method);
    void handleAborted();
    void clearCurrent();
    int uidForMethod(int method) const;
    QVariant subject() const;
    void sendError(const QDBusMessage &call, const QString &error);

    PolkitAgentAdaptor *m_adaptor;
    TaviDeviceLock::Authenticator *m_authenticator;
    QString m_helperProgram;
    QQueue<Authentication> m_queue;
    QDBusMessage m_currentCall;
    QString m_currentCookie;
    int m_currentMethods = 0;
    uint m_ownerUid = 100000;
    qint64 m_codeUid = -1;
    qint64 m_fingerprintUid = -1;
    QString m_sessionId;
    RefusalLog m_refusalLog;
};

#endif
