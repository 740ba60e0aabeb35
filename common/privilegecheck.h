#ifndef PRIVILEGECHECK_H
#define PRIVILEGECHECK_H

#include <QString>

class QDBusContext;

namespace Quillet {

// Whether the process behind a D-Bus call may use privileged services: its "/proc/<pid>"
// directory belongs to the group "privileged" or to the user "root". Users and groups are
// looked up by name; a missing group matches nobody.
struct PrivilegeCheck
{
    QString procRoot = QStringLiteral("/proc");
    QString groupName = QStringLiteral("privileged");
    QString ownerName = QStringLiteral("root");

    // True for calls that do not come over D-Bus. A D-Bus call fails closed: no process id from
    // the bus, pid 0 or a vanished /proc entry all deny. A denied call is answered with
    // QDBusError::AccessDenied, "PID <pid> is not in privileged group".
    bool allows(const QDBusContext &context) const;

    bool processIsPrivileged(uint pid) const;
};

// The check with its usual settings.
bool callerIsPrivileged(const QDBusContext &context);

} // namespace Quillet

#endif
