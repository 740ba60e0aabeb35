#ifndef PRIVILEGECHECK_H
#define PRIVILEGECHECK_H

#include <QString>
#include <QVector>

class QDBusConnection;
class QDBusContext;

namespace Quillet {

// The identity of a bus connection as the bus daemon recorded it when the connection was made
// (GetConnectionCredentials). A process id alone is no identity: it can be reused, and it gains
// a set-user-id program's owner across exec while the connection stays the caller's.
struct ConnectionCredentials
{
    bool valid = false;
    uint processId = 0;
    uint userId = 0;
    QVector<uint> groupIds; // primary and supplementary groups at connection time
    bool hasGroupIds = false;

    static ConnectionCredentials of(const QDBusConnection &bus, const QString &service);
};

// Whether the process behind a D-Bus call may use privileged services: its connection was made
// by the user "root" or by a process in the group "privileged". Users and groups are looked up by
// name; a missing group matches nobody.
struct PrivilegeCheck
{
    QString groupName = QStringLiteral("privileged");
    QString ownerName = QStringLiteral("root");

    // True for calls that do not come over D-Bus and for calls from this process's own
    // connection. Any other D-Bus call fails closed: credentials the bus cannot give deny. A
    // denied call is answered with QDBusError::AccessDenied, "PID <pid> is not in privileged group".
    bool allows(const QDBusContext &context) const;

    // The same rule for a peer found by its bus name (a daemon we are about to trust).
    bool serviceIsPrivileged(const QDBusConnection &bus, const QString &service,
                             uint *processId = nullptr) const;

    bool credentialsArePrivileged(const ConnectionCredentials &credentials) const;
};

// The check with its usual settings.
bool callerIsPrivileged(const QDBusContext &context);

} // namespace Quillet

#endif
