#ifndef BLUETOOTHPEERS_H
#define BLUETOOTHPEERS_H

#include "dbusmock.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QtTest>

// What the Bluetooth tests share: calls of an agent from the daemon or from a stranger, and a
// recorder standing in for the dialogs' "/agent_ui" object.
namespace BluetoothPeers {

// One call of an agent, made as the daemon makes it (by the daemon stand-in from its own
// connection) or by a stranger on the same bus (`gdbus call` in its own process). Either way
// the agent can take its time to answer. result() waits for the reply: the value as gdbus
// prints it, or the D-Bus error name.
class AgentCall
{
public:
    enum Caller { Daemon, Stranger };

    // `method` is "interface.Member"; `signature` types `arguments`.
    AgentCall(DBusMock &daemon, Caller caller, const QString &agentPath, const QString &method,
              const QString &signature, const QVariantList &arguments)
        : m_daemon(daemon)
    {
        const QString agent = daemon.connection().baseService();
        if (caller == Daemon) {
            QVariantList wrapped;
            for (const QVariant &argument : arguments)
                wrapped.append(QVariant::fromValue(QDBusVariant(argument)));
            const QDBusMessage call = daemon.mockCall(
                QStringLiteral("/"), QStringLiteral("CallAgent"),
                { agent, agentPath, method.section(QLatin1Char('.'), 0, -2), method.section(QLatin1Char('.'), -1),
                  signature, QVariant::fromValue(wrapped) });
            m_call = call.type() == QDBusMessage::ReplyMessage ? call.arguments().value(0).toInt() : -1;
            return;
        }
        QStringList printed;
        for (const QVariant &argument : arguments)
            printed.append(gdbusText(argument));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("gdbus"),
                        QStringList { QStringLiteral("call"),
                                      daemon.connection().name() == QDBusConnection::systemBus().name()
                                          ? QStringLiteral("--system")
                                          : QStringLiteral("--session"),
                                      QStringLiteral("--dest"), agent, QStringLiteral("--object-path"), agentPath,
                                      QStringLiteral("--method"), method }
                            + printed);
        m_process.waitForStarted();
    }

    ~AgentCall()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool finished()
    {
        if (m_call < 0)
            return m_process.state() == QProcess::NotRunning;
        if (m_reply.isNull()) {
            const QVariantList reply = m_daemon.mockCall(QStringLiteral("/"), QStringLiteral("AgentReply"),
                                                         { uint(m_call) }).arguments();
            if (reply.value(0).toBool())
                m_reply = reply.value(1).toString();
        }
        return !m_reply.isNull();
    }

    QString result()
    {
        QElapsedTimer timer;
        timer.start();
        while (!finished() && timer.elapsed() < 30000)
            QTest::qWait(10);
        if (m_call >= 0)
            return m_reply;
        const QString output = QString::fromUtf8(m_process.readAll()).trimmed();
        const int error = output.indexOf(QLatin1String("GDBus.Error:"));
        if (error < 0)
            return output;
        return output.mid(error + 12).section(QLatin1Char(':'), 0, 0);
    }

private:
    static QString gdbusText(const QVariant &argument)
    {
        switch (argument.userType()) {
        case QMetaType::UInt:
            return QStringLiteral("uint32 %1").arg(argument.toUInt());
        case QMetaType::UShort:
            return QStringLiteral("uint16 %1").arg(argument.toUInt());
        case QMetaType::QString:
            return QLatin1Char('\'') + argument.toString() + QLatin1Char('\'');
        default:
            return argument.value<QDBusObjectPath>().path();
        }
    }

    DBusMock &m_daemon;
    int m_call = -1;
    QString m_reply;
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
