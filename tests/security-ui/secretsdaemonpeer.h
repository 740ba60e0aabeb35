/*
 * Launches the Python secrets daemon on a given socket, optionally wrapped by
 * TestEnvironment::asNobody. It then talks to the daemon's test.Control object on the session bus,
 * using the bus name the daemon prints as its first line. ask queues a question under a cookie,
 * result fetches the answer for that cookie, and registered reads a flag. None of these reach the
 * daemon until start() has read the name.
 */
#ifndef SECRETSDAEMONPEER_H
#define SECRETSDAEMONPEER_H

#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>

// The scripted secrets daemon (tests/harness/secrets_daemon.py), stopped with the object.
class SecretsDaemonPeer
{
public:
    bool start(const QString &socket, const QStringList &extra = {}, bool asNobody = false)
    {
        QStringList command { QStringLiteral("/usr/bin/python3"), TestEnvironment::harnessDirectory() + "/secrets_daemon.py",
                              QStringLiteral("--socket"), socket };
        command += extra;
        if (asNobody)
            command = TestEnvironment::asNobody(command);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // takeFirst splits the possibly wrapped command into program and arguments, so after
        // asNobody its prefix becomes the program.
        m_process.start(command.takeFirst(), command);
        if (!m_process.waitForReadyRead(10000))
            return false;
        m_name = QString::fromUtf8(m_process.readLine()).trimmed();
        return !m_name.isEmpty();
    }
    ~SecretsDaemonPeer()
    {
        // Escalates to kill if terminate is ignored for three seconds, then waits so the child is
        // reaped before the object goes.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished();
    }

    void ask(const QString &method, const QString &cookie, const QString &message = QString())
    {
        control().call(QStringLiteral("Ask"), method, cookie, message);
    }
    QString result(const QString &cookie)
    {
        return QDBusReply<QString>(control().call(QStringLiteral("Result"), cookie)).value();
    }
    bool registered() { return QDBusReply<bool>(control().call(QStringLiteral("Registered"))).value(); }

private:
    // Built anew on each call from the name read in start(); if that name is empty the calls fail,
    // and result and registered return an empty string and false.
    QDBusInterface control()
    {
        return QDBusInterface(m_name, QStringLiteral("/Control"), QStringLiteral("test.Control"), QDBusConnection::sessionBus());
    }

    QProcess m_process;
    QString m_name;
};


#endif
