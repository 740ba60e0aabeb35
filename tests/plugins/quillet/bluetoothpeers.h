#ifndef BLUETOOTHPEERS_H
#define BLUETOOTHPEERS_H

#include "dbusmock.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QProcess>
#include <QtTest>

// What the Bluetooth tests share: the daemon's side of an agent call, played by a separate
// process, and a recorder standing in for the dialogs' "/agent_ui" object.
namespace BluetoothPeers {

// One call of the daemon to an agent, made by `gdbus call` in its own process so the agent can
// take its time to answer. result() waits for the reply: gdbus's printed value, or the D-Bus
// error name.
class AgentCall
{
public:
    AgentCall(QDBusConnection::BusType bus, const QString &agentPath, const QString &method,
              const QStringList &arguments)
    {
        const QDBusConnection connection = bus == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                                                             : QDBusConnection::sessionBus();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("gdbus"),
                        QStringList { QStringLiteral("call"),
                                      bus == QDBusConnection::SystemBus ? QStringLiteral("--system")
                                                                        : QStringLiteral("--session"),
                                      QStringLiteral("--dest"), connection.baseService(),
                                      QStringLiteral("--object-path"), agentPath,
                                      QStringLiteral("--method"), method }
                            + arguments);
        m_process.waitForStarted();
    }

    ~AgentCall()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool finished() const { return m_process.state() == QProcess::NotRunning; }

    QString result()
    {
        QElapsedTimer timer;
        timer.start();
        while (!finished() && timer.elapsed() < 30000)
            QTest::qWait(10);
        const QString output = QString::fromUtf8(m_process.readAll()).trimmed();
        const int error = output.indexOf(QLatin1String("GDBus.Error:"));
        if (error < 0)
            return output;
        return output.mid(error + 12).section(QLatin1Char(':'), 0, 0);
    }

private:
    QProcess m_process;
};

// The dialogs' object: a mock at "/agent_ui" under `service`, interface `service`, recording
// the calls it is given.
inline bool startUiRecorder(DBusMock &mock, const QString &service,
                            const QList<QPair<QString, QString>> &methods)
{
    if (!mock.start(service, QStringLiteral("/agent_ui"), service))
        return false;
    for (const auto &method : methods) {
        if (!mock.addMethod(QStringLiteral("/agent_ui"), service, method.first, method.second, QString(), QString()))
            return false;
    }
    return true;
}

// The arguments of the calls of `method` the recorder has received so far.
inline QList<QVariantList> uiCalls(DBusMock &mock, const QString &method)
{
    QList<QVariantList> result;
    const auto calls = mock.calls(QStringLiteral("/agent_ui"));
    for (const auto &call : calls) {
        if (call.first == method)
            result.append(call.second);
    }
    return result;
}

} // namespace BluetoothPeers

#endif
