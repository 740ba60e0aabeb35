/*
 * Looks up a name with the reentrant getpwnam_r or getgrnam_r after converting it to the local
 * 8-bit encoding. A lookup error, a missing entry or an entry too big for the 16 KiB buffer all
 * give nullopt.
 */
#include "accountlookup.h"

#include <grp.h>
#include <pwd.h>

#include <vector>

namespace AccountLookup {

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

} // namespace AccountLookup
