/*
 * Runs python-dbusmock as a child process on the session or system bus and drives it through its
 * org.freedesktop.DBus.Mock interface. launch stops any running instance, starts the new one and
 * waits until the bus name is owned by that very process. The mock calls then go to the name it
 * stored. The destructor stops the process, sending SIGTERM and killing it if it lingers.
 */
#include "dbusmock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QThread>

namespace {

const QString Python = QStringLiteral("/usr/bin/python3"); // the interpreter dbusmock is installed for
const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// The bus name a template claims, read from the template itself.
QString templateBusName(const QString &templateName)
{
    QProcess probe;
    // Loads the template module with dbusmock's own loader and prints its BUS_NAME; the result is
    // an empty string when that fails or takes over 20 seconds.
    probe.start(Python, { QStringLiteral("-c"),
                          QStringLiteral("import sys, dbusmock.mockobject as m; print(m.load_module(sys.argv[1]).BUS_NAME)"),
                          templateName });
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
        return QString();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

} // namespace

DBusMock::DBusMock(Bus bus)
    : m_bus(bus)
{
    // The mock's stderr reaches the test's own output, while its stdout stays captured by
    // QProcess.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DBusMock::~DBusMock()
{
    stop();
}

bool DBusMock::startTemplate(const QString &templateName, const QString &parameters)
{
    const QString service = templateBusName(templateName);
    if (service.isEmpty()) {
        qWarning("DBusMock: cannot read the bus name of template %s", qPrintable(templateName));
        return false;
    }
    // For example python3 -m dbusmock --system -t <template> -p <parameters>; -p is left out when
    // parameters is empty.
    QStringList arguments { QStringLiteral("-t"), templateName };
    if (!parameters.isEmpty())
        arguments << QStringLiteral("-p") << parameters;
    return launch(arguments, service);
}

bool DBusMock::start(const QString &service, const QString &path, const QString &interface)
{
    // The plain form of dbusmock's command line: bus name, object path and interface.
    return launch({ service, path, interface }, service);
}

bool DBusMock::launch(const QStringList &arguments, const QString &service)
{
    stop();
    m_service = service;
    // The --system option puts the mock on the system bus; without it dbusmock uses the session
    // bus.
    QStringList command { QStringLiteral("-m"), QStringLiteral("dbusmock") };
    if (m_bus == SystemBus)
        command << QStringLiteral("--system");
    m_process.start(Python, command + arguments);
    if (!m_process.waitForStarted())
        return false;

    QElapsedTimer timer;
    timer.start();
    // Polls every 50 ms for up to 20 s, and fails at once if the process has exited.
    while (timer.elapsed() < 20000) {
        if (m_process.state() != QProcess::Running)
            return false;
        // The name must be this process's: a stand-in of the same name that has just stopped may
        // still own it for a moment.
        const QDBusReply<uint> owner = connection().interface()->servicePid(service);
        if (owner.isValid() && qint64(owner.value()) == m_process.processId())
            return true;
        QThread::msleep(50);
    }
    qWarning("DBusMock: %s did not appear on the bus", qPrintable(service));
    return false;
}

void DBusMock::stop()
{
    // Returns at once when no mock runs, so launch and the destructor can both call this.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // SIGTERM first with five seconds' grace, then SIGKILL.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString DBusMock::service() const
{
    return m_service;
}

qint64 DBusMock::pid() const
{
    // QProcess gives 0 when no process is running.
    return m_process.processId();
}

QDBusConnection DBusMock::connection() const
{
    return m_bus == SystemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

QDBusMessage DBusMock::mockCall(const QString &path, const QString &method, const QVariantList &arguments)
{
    // A blocking call on the mock's name; on failure the error message is returned, so callers
    // check its type.
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, path, MockInterface, method);
    call.setArguments(arguments);
    return connection().call(call);
}

bool DBusMock::addMethod(const QString &path, const QString &interface, const QString &name,
                         const QString &inSignature, const QString &outSignature, const QString &code)
{
    return mockCall(path, QStringLiteral("AddMethod"), { interface, name, inSignature, outSignature, code }).type()
        == QDBusMessage::ReplyMessage;
}

bool DBusMock::emitSignal(const QString &path, const QString &interface, const QString &name,
                          const QString &signature, const QVariantList &arguments)
{
    // Qt marshals the QVariantList as an array of variants, which carries the signal's arguments.
    return mockCall(path, QStringLiteral("EmitSignal"), { interface, name, signature, arguments }).type()
        == QDBusMessage::ReplyMessage;
}

QList<QPair<QString, QVariantList>> DBusMock::calls(const QString &path)
{
    QList<QPair<QString, QVariantList>> result;
    const QDBusMessage reply = mockCall(path, QStringLiteral("GetCalls"));
    // A failed call also yields an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return result;

    // GetCalls answers an array of structures, each a timestamp, the method name and its arguments
    // as variants; the timestamp is read and dropped.
    const QDBusArgument calls = reply.arguments().first().value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 timestamp;
        QString method;
        QVariantList arguments;
        calls.beginStructure();
        calls >> timestamp >> method;
        calls.beginArray();
        while (!calls.atEnd()) {
            QDBusVariant argument;
            calls >> argument;
            arguments.append(argument.variant());
        }
        calls.endArray();
        calls.endStructure();
        result.append({ method, arguments });
    }
    calls.endArray();
    return result;
}

bool DBusMock::clearCalls(const QString &path)
{
    return mockCall(path, QStringLiteral("ClearCalls")).type() == QDBusMessage::ReplyMessage;
}
