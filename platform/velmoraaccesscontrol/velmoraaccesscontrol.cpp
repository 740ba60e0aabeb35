/*
 * Answers group membership from the C library's reentrant user and group look-ups, doubling each
 * record buffer on ERANGE. The primary group is checked before the full group list is fetched.
 */
#include "velmoraaccesscontrol.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// Room for one database record; grown while the C library asks for more.
std::vector<char> recordBuffer(int sysconfName)
{
    // sysconf gives -1 when the system has no suggested size; 4096 bytes are used then.
    const long suggested = sysconf(sysconfName);
    return std::vector<char>(suggested > 0 ? size_t(suggested) : 4096);
}

bool findUser(uid_t uid, std::vector<char> &buffer, passwd &user)
{
    for (;;) {
        passwd *result = nullptr;
        // The buffer belongs to the caller because the string fields of user, pw_name among them,
        // point into it and must stay valid after this returns.
        const int error = getpwuid_r(uid, &user, buffer.data(), buffer.size(), &result);
        // Doubles on ERANGE, for example from 4096 to 8192, until the buffer reaches 1 MiB; an
        // ERANGE at that size counts as a failure.
        if (error == ERANGE && buffer.size() < 1024 * 1024) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && result;
    }
}

bool findGroup(const char *name, gid_t &gid)
{
    std::vector<char> buffer = recordBuffer(_SC_GETGR_R_SIZE_MAX);
    for (;;) {
        group record;
        group *result = nullptr;
        const int error = getgrnam_r(name, &record, buffer.data(), buffer.size(), &result);
        if (error == ERANGE && buffer.size() < 1024 * 1024) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !result)
            return false;
        gid = record.gr_gid;
        return true;
    }
}

} // namespace

bool velmora_access_control_hasgroup(uid_t uid, const char *groupName)
{
    if (!groupName || !*groupName)
        return false;
    gid_t wanted = 0;
    if (!findGroup(groupName, wanted))
        return false;

    std::vector<char> buffer = recordBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd user;
    if (!findUser(uid, buffer, user))
        return false;
    if (user.pw_gid == wanted)
        return true;

    std::vector<gid_t> groups(32);
    for (;;) {
        int count = int(groups.size());
        // getgrouplist returns -1 when the array is too small and sets count to the number needed.
        // With 32 slots and 40 groups, count becomes 40 and the call is repeated with 40 slots.
        if (getgrouplist(user.pw_name, user.pw_gid, groups.data(), &count) >= 0) {
            groups.resize(size_t(count));
            break;
        }
        // Too small: count now holds the number needed.
        if (count <= int(groups.size()) || count > 65536)
            return false;
        groups.resize(size_t(count));
    }
    for (const gid_t gid : groups) {
        if (gid == wanted)
            return true;
    }
    return false;
}
