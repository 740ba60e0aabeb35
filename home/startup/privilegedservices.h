#ifndef PRIVILEGEDSERVICES_H
#define PRIVILEGEDSERVICES_H

#include <QObject>
#include <QStringList>

class QProcess;
class QTimer;

// The session's services that own names only the privileged group may own (the window prompt,
// the Bluetooth UI). A user's service manager cannot grant a group, so when the home program
// holds it, it starts them itself, passing on the group, and starts them again when one ends.
// Applications never get the group: they are started through the application spawner.
class PrivilegedServices : public QObject
{
    Q_OBJECT

public:
    explicit PrivilegedServices(const QStringList &programs, QObject *parent = nullptr);
    ~PrivilegedServices() override;

    // Whether this process holds the group "privileged", so that its services need it from us.
    static bool holdsPrivilegedGroup();

    // Shortens the wait before a restart, for tests.
    void setRestartDelay(int milliseconds);

    void start();

private:
    void startProgram(int index);
    void handleFinished(int index);

    QStringList m_programs;
    QList<QProcess *> m_processes;
    QList<int> m_failures;
    int m_restartDelay = 1000;
    bool m_stopping = false;
};

#endif
