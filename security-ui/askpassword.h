#ifndef ASKPASSWORD_H
#define ASKPASSWORD_H

#include "helperprocess.h"
#include "passwordagent.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// The agent for systemd's password queries: watches the ask-password directory, shows each
// query file through the PasswordAgent and answers through the helper program, which may write
// to the socket the file names.
class AskPassword : public QObject
{
    Q_OBJECT
public:
    class Request;

    explicit AskPassword(PasswordAgent *agent, QObject *parent = nullptr);
    AskPassword(PasswordAgent *agent, const QString &directory, const QString &helperProgram,
                QObject *parent = nullptr);
    ~AskPassword() override;

    QList<Request *> requests() const { return m_requests; }

private:
    void updateRequests();
    Request *createRequest(const QString &fileName, int position);
    void releaseReference(Request *request);
    bool socketIsInDirectory(const QString &socket) const;

    PasswordAgent *m_agent;
    QDir m_directory;
    QString m_helperProgram;
    QFileSystemWatcher m_watcher;
    QList<Request *> m_requests;

    friend class Request;
};

class AskPassword::Request : public HelperProcess, public PasswordAgent::Request
{
    Q_OBJECT
public:
    Request(AskPassword *owner, const QString &fileName, const QString &socket, const QString &message,
            PasswordAgent::Echo echo);
    ~Request() override;

    void validate(const QString &password, const PasswordAgent::ValidateDone &done) override;
    bool isValidating() const override;
    void complete(const QString &password) override;
    void reject() override;
    void release() override;

    QString fileName() const { return m_fileName; }
    QString socket() const { return m_socket; }
    void startDeadline(qint64 milliseconds);
    // Withdraws the request from the dialog once the process that asked has ended.
    void watchRequester(qint64 pid);

    // The most systemd reads of a password, in bytes of UTF-8; it cuts anything longer.
    static constexpr int MaximumPasswordBytes = 2048;
    // Why `password` cannot be delivered exactly, as the dialog says it; empty when it can.
    static QString refusalFor(const QString &password);

private:
    void handleEnded(bool succeeded);
    void startHelper(const QStringList &arguments, const QByteArray &input);
    bool requesterIsGone() const;
    void withdraw();

    AskPassword *m_owner;
    QString m_fileName;
    QString m_socket;
    int m_references = 1;
    PasswordAgent::ValidateDone m_done;
    // A decline asked for while an answer was being delivered; sent once that run ends.
    bool m_declineQueued = false;
    QTimer m_deadline;
    int m_requesterDescriptor = -1;
    QSocketNotifier *m_requesterNotifier = nullptr;

    friend class AskPassword;
};

#endif
