/*
 * A thin proxy for timed on a D-Bus connection, the system bus by default. The static strings name
 * the service, path and interface, get_alarm_present_async() calls the daemon without blocking,
 * and the signal helpers connect or disconnect a receiver's slot using those same strings.
 */
#include "timed-qt5/interface.h"

namespace Maemo {
namespace Timed {

namespace {
const char *const AlarmPresentChanged = "alarm_present_changed";
}

Interface::Interface(QObject *parent)
    : Interface(QDBusConnection::systemBus(), parent)
{
}

Interface::Interface(const QDBusConnection &connection, QObject *parent)
    : QDBusAbstractInterface(QLatin1String(service()), QLatin1String(objpath()), interface(), connection, parent)
{
}

const char *Interface::service()
{
    return "com.nokia.time";
}

const char *Interface::objpath()
{
    return "/com/nokia/time";
}

const char *Interface::interface()
{
    return "com.nokia.time";
}

QDBusPendingReply<bool> Interface::get_alarm_present_async()
{
    // The reply is pending: the caller must wait on it or watch it, and it holds an error if timed
    // cannot be reached.
    return asyncCall(QStringLiteral("get_alarm_present"));
}

// Connected with the service name, so only the owner of timed's name is heard.
bool Interface::alarm_present_changed_connect(QObject *object, const char *slot)
{
    return connection().connect(QLatin1String(service()), QLatin1String(objpath()), QLatin1String(interface()),
                                QLatin1String(AlarmPresentChanged), object, slot);
}

bool Interface::alarm_present_changed_disconnect(QObject *object, const char *slot)
{
    // Only removes a connection made with the same object and slot strings.
    return connection().disconnect(QLatin1String(service()), QLatin1String(objpath()), QLatin1String(interface()),
                                   QLatin1String(AlarmPresentChanged), object, slot);
}

} // namespace Timed
} // namespace Maemo
