#ifndef PASSWORDAGENTADAPTOR_H
#define PASSWORDAGENTADAPTOR_H

#include "passwordagent.h"
#include "response.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QPointer>
#include <memory>

namespace TaviDBus {
class Interface;
} // namespace TaviDBus

// The secrets daemon's session agent: finds the daemon through its discovery name on the session
// bus, opens a private connection to it, and turns the daemon's password requests into
// PasswordAgent requests. Before anything goes to the daemon, the owner of the discovery name
// must pass the privilege check and be the process at the other end of the private connection.
class PasswordAgentAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmoraos.Security.PasswordAgent")
public:
    class Request;

    explicit PasswordAgentAdaptor(PasswordAgent *agent, QObject *parent = nullptr);
    ~PasswordAgentAdaptor() override;

    bool isConnected() const { return bool(m_authority); }
    int pendingRequestCount() const { return m_pending.count(); }

public slots:
    void CreatePassword(const QString &cookie, const QString &message, const QVariantMap &properties);
    void ChangePassword(const QString &cookie, const QString &message, const QVariantMap &properties);
    void QueryPassword(const QString &cookie, const QString &message, const QVariantMap &properties);
    void Cancel(const QString &cookie);

signals:
    // For tests and diagnostics: the private connection is up and the agent registered, or gone.
    void connectedChanged();

private:
    void handleOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void queryAddress(const QString &owner);
    void connectToDaemon(const QString &daemon, const QString &address, qint64 daemonPid);
    void disconnectFromDaemon();
    void withdrawPending();
    void addRequest(PasswordAgent::Actions actions, const QString &cookie, const QString &message,
                    const QVariantMap &properties);
    void sendReply(const QDBusMessage &reply);
    void forget(Request *request);

    PasswordAgent *m_agent;
    QDBusServiceWatcher m_watcher;
    std::unique_ptr<TaviDBus::Interface> m_authority;
    QList<Request *> m_pending;
    // The discovery owner whose address is being asked for; answers for another one are stale.
    QString m_expectedOwner;

    friend class Request;
};

class PasswordAgentAdaptor::Request : public QObject, public PasswordAgent::Request
{
    Q_OBJECT
public:
    Request(PasswordAgentAdaptor *adaptor, PasswordAgent::Actions actions, const QString &message,
            const QVariantMap &properties, const QDBusMessage &call, const QString &cookie);
    ~Request() override;

    void validate(const QString &password, const PasswordAgent::ValidateDone &done) override;
    void assess(const QString &password, const PasswordAgent::AssessDone &done) override;
    bool isValidating() const override { return bool(m_validation); }
    bool isAssessing() const override { return bool(m_assessment); }
    void complete(const QString &password) override;
    void reject() override;
    void release() override;

    QDBusMessage call() const { return m_call; }
    QString cookie() const { return m_cookie; }
    void answerCanceled();

private:
    PasswordAgentAdaptor *m_adaptor;
    QDBusMessage m_call;
    QString m_cookie;
    QPointer<TaviDBus::Response> m_validation;
    QPointer<TaviDBus::Response> m_assessment;
};

#endif
