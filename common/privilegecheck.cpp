#include "privilegecheck.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace Quillet {

namespace {

std::optional<gid_t> groupId(const QString &name)
{
    const QByteArray encoded = name.toLocal8Bit();
    struct group entry;
    struct group *found = nullptr;
    std::vector<char> buffer(16384);
    if (getgrnam_r(encoded.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->gr_gid;
}

std::optional<uid_t> userId(const QString &name)
{
    const QByteArray encoded = name.toLocal8Bit();
    struct passwd entry;
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(encoded.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return found->pw_uid;
}

uint callerPid(const QDBusContext &context)
{
    const QDBusConnectionInterface *bus = context.connection().interface();
    if (!bus)
        return 0;
    const QDBusReply<uint> reply = bus->servicePid(context.message().service());
    return reply.isValid() ? reply.value() : 0;
}

} // namespace

bool PrivilegeCheck::processIsPrivileged(uint pid) const
{
    if (pid == 0)
        return false;

    struct stat info;
    const QByteArray path = QFile::encodeName(procRoot + QLatin1Char('/') + QString::number(pid));
    if (stat(path.constData(), &info) != 0)
        return false;

    const std::optional<uid_t> owner = userId(ownerName);
    if (owner && info.st_uid == *owner)
        return true;
    const std::optional<gid_t> group = groupId(groupName);
    return group && info.st_gid == *group;
}

bool PrivilegeCheck::allows(const QDBusContext &context) const
{
    if (!context.calledFromDBus())
        return true;

    const uint pid = callerPid(context);
    if (processIsPrivileged(pid))
        return true;

    context.sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("PID %1 is not in privileged group").arg(pid));
    return false;
}

bool callerIsPrivileged(const QDBusContext &context)
{
    return PrivilegeCheck().allows(context);
}

} // namespace Quillet
