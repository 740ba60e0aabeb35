/*
 * Runs the Python device-lock service as a child process for the object's lifetime and drives it
 * over the system bus. start() must succeed before control() or log() return anything useful, and
 * the destructor stops the process.
 */
#ifndef DEVICELOCKPEER_H
#define DEVICELOCKPEER_H

#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>

// The scripted device-lock service (tests/harness/devicelock_service.py), stopped with the object.
class DeviceLockPeer
{
public:
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), { TestEnvironment::harnessDirectory() + "/devicelock_service.py" });
        // Succeeds only if the script writes a non-empty first line to stdout within ten seconds;
        // its stderr goes to the test's own stderr.
        return m_process.waitForReadyRead(10000) && !m_process.readLine().trimmed().isEmpty();
    }
    ~DeviceLockPeer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished();
    }

    QDBusMessage control(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.velmoraos.devicelock"), QStringLiteral("/Control"),
                                                           QStringLiteral("test.Control"), method);
        call.setArguments(arguments);
        return QDBusConnection::systemBus().call(call);
    }
    // The log is the reply's first argument; an error reply has none, so this yields an empty
    // list.
    QStringList log() { return control(QStringLiteral("Log")).arguments().value(0).toStringList(); }

private:
    QProcess m_process;
};

#endif
