#ifndef DBUSMOCK_H
#define DBUSMOCK_H

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QVariantList>

// A python3-dbusmock peer on one of the private buses, stopped when the object goes.
//
//   DBusMock ofono(DBusMock::SystemBus);
//   QVERIFY(ofono.startTemplate("ofono"));
//   DBusMock mce(DBusMock::SystemBus);
//   QVERIFY(mce.start("com.nokia.mce", "/com/nokia/mce/signal", "com.nokia.mce.signal"));
class DBusMock
{
public:
    enum Bus { SessionBus, SystemBus };

    explicit DBusMock(Bus bus = SessionBus);
    ~DBusMock();

    // A stock template by name, or a template file of ours by path; `parameters` is JSON.
    bool startTemplate(const QString &templateName, const QString &parameters = QString());
    // A generic mock owning `service`, with one object at `path` implementing `interface`.
    bool start(const QString &service, const QString &path, const QString &interface);
    void stop();

    QString service() const;
    qint64 pid() const;
    QDBusConnection connection() const;

    // Calls a method of the mock's control interface (org.freedesktop.DBus.Mock) on `path`.
    QDBusMessage mockCall(const QString &path, const QString &method, const QVariantList &arguments = {});
    // AddMethod(interface, name, in signature, out signature, python code).
    bool addMethod(const QString &path, const QString &interface, const QString &name,
                   const QString &inSignature, const QString &outSignature, const QString &code);
    bool emitSignal(const QString &path, const QString &interface, const QString &name,
                    const QString &signature, const QVariantList &arguments);
    // The calls the mock object received, as (timestamp, method, arguments) messages.
    QList<QPair<QString, QVariantList>> calls(const QString &path);
    bool clearCalls(const QString &path);

private:
    bool launch(const QStringList &arguments, const QString &service);

    Bus m_bus;
    QString m_service;
    QProcess m_process;
};

#endif
