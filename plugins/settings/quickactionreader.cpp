/*
 * Turns a settings entry's parameters into an asynchronous method call on the session bus and
 * watches only for its failure. trigger() records the parameters, builds the call from the string
 * keys below and sends it with an error slot and no reply slot. triggerActionError() later gets
 * the error together with the original call. For an unknown service it searches the recorded
 * parameters for an entry with the same service, path, interface and method that names a package,
 * and showPackageInStore() asks the store client to display that package.
 */
#include "quickactionreader.h"

#include <QDBusConnection>
#include <QQmlInfo>


namespace {

// Keys of an action's parameter map; a missing key reads as an empty string when the call is
// built.
const QString ServiceKey = QStringLiteral("remote-service");
const QString PathKey = QStringLiteral("remote-path");
const QString InterfaceKey = QStringLiteral("remote-interface");
const QString MethodKey = QStringLiteral("remote-method");
const QString ArgumentsKey = QStringLiteral("remote-arguments");
const QString PackageKey = QStringLiteral("requires-package");

} // namespace

QuickActionReader::QuickActionReader(QObject *parent)
    : QObject(parent)
{
}

QuickActionReader::~QuickActionReader() = default;

QVariantList QuickActionReader::callArguments(const QVariant &arguments)
{
    // As read from the entry file: a number goes as the file's reader typed it.
    return arguments.toList();
}

void QuickActionReader::trigger(const QVariantMap &params)
{
    // Identical parameter maps are recorded once, so triggering the same action repeatedly leaves
    // a single record for the error lookup.
    if (!m_pendingActions.contains(params))
        m_pendingActions.append(params);

    const QString service = params.value(ServiceKey).toString();
    const QString path = params.value(PathKey).toString();
    const QString interface = params.value(InterfaceKey).toString();
    const QString method = params.value(MethodKey).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(callArguments(params.value(ArgumentsKey)));

    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only a failure to queue the call is reported here; failures of the call itself arrive later
    // in triggerActionError.
    if (!bus.callWithCallback(call, this, nullptr, SLOT(triggerActionError(QDBusError, QDBusMessage)))) {
        qmlWarning(this) << QStringLiteral("Failed to initialize dbus call to: service=%1 path=%2 interface=%3 method=%4. "
                                        "Error was: %5 %6")
                             .arg(service, path, interface, method, bus.lastError().name(), bus.lastError().message());
    }
}

void QuickActionReader::triggerActionError(const QDBusError &error, const QDBusMessage &msg)
{
    // A timeout waiting for a reply is ignored: no reply slot is waiting, so silence is not
    // reported.
    if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return;
    qmlWarning(this) << QStringLiteral("Failed to send dbus call to: service=%1 path=%2 interface=%3 method=%4. "
                                    "Error was: %5 %6")
                         .arg(msg.service(), msg.path(), msg.interface(), msg.member(), error.name(), error.message());
    // The store is consulted only when the bus reports the service unknown; other errors end with
    // the warning.
    if (error.name() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
        return;
    for (const QVariantMap &action : qAsConst(m_pendingActions)) {
        // The first recorded action that matches all four call fields and names a package wins;
        // later matches are not shown.
        if (action.value(ServiceKey).toString() == msg.service() && action.value(PathKey).toString() == msg.path()
            && action.value(InterfaceKey).toString() == msg.interface()
            && action.value(MethodKey).toString() == msg.member() && !action.value(PackageKey).toString().isEmpty()) {
            showPackageInStore(action.value(PackageKey).toString());
            return;
        }
    }
}

void QuickActionReader::showPackageInStore(const QString &package)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.korvo.korvostore"), QStringLiteral("/StoreClient"),
                                                       QStringLiteral("com.korvo.korvostore"), QStringLiteral("showApp"));
    call.setArguments({ package });
    QDBusConnection bus = QDBusConnection::sessionBus();
    // send() only queues the message and awaits no reply, so a failure here means it could not be
    // queued.
    if (!bus.send(call))
        qmlWarning(this) << QStringLiteral("call to com.korvo.korvostore failed: ") << bus.lastError().message();
}
