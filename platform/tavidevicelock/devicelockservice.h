#ifndef TAVIDEVICELOCK_DEVICELOCKSERVICE_H
#define TAVIDEVICELOCK_DEVICELOCKSERVICE_H

#include <QDBusConnection>
#include <QDBusContext>
#include <QString>

// How the library reaches the device-lock service on the system bus.
//
// Service "org.velmoraos.devicelock", object "/devicelock", interface "org.velmoraos.devicelock":
//   RegisterAuthenticationInput(o path, i type), UnregisterAuthenticationInput(o path),
//   SetInputActive(o path, b active), EnterSecurityCode(o path, s code), CancelInput(o path),
//   RequestPermission(o path, u request, s message, a{sv} properties, u methods),
//   CancelPermission(o path, u request).
// The service answers on the object the client named, interface "org.velmoraos.devicelock.Client":
//   AuthenticationStarted(i feedback, a{sv} data), AuthenticationUnavailable(i error),
//   AuthenticationEnded(b confirmed), Feedback(i feedback, a{sv} data), Error(i error),
//   PermissionGranted(u request, u method), Aborted(u request); `request` is the number the
//   client gave the request it answers.
// Those calls are accepted only from the current owner of the service name.
namespace TaviDeviceLock {
namespace Service {

inline QString name() { return QStringLiteral("org.velmoraos.devicelock"); }
inline QString path() { return QStringLiteral("/devicelock"); }
inline QString interface() { return QStringLiteral("org.velmoraos.devicelock"); }
inline QString clientInterface() { return QStringLiteral("org.velmoraos.devicelock.Client"); }

// Sends a call to the service without waiting for its answer.
void call(const QString &method, const QVariantList &arguments);

// A number for the next client object's path, unique in this process.
quint64 nextObjectNumber();

// Whether the call being handled comes from the service; answers AccessDenied otherwise.
bool callerIsService(const QDBusContext &context);

} // namespace Service
} // namespace TaviDeviceLock

#endif
