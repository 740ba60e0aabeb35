#ifndef VELMORAACCESSCONTROL_H
#define VELMORAACCESSCONTROL_H

#include <sys/types.h>

// Access control: does a user belong to a group?
//
// The answer comes from the system's user database through the C library (getpwuid_r,
// getgrnam_r, getgrouplist), so it covers both the user's primary group and the groups that
// list the user as a member, whatever source NSS is configured with. It does not look at the
// calling process's credentials: the user is named by id.
//
// Fails closed: an unknown user, an unknown or empty group name, or a failed look-up gives false.

#ifdef __cplusplus
extern "C" {
#endif

// True when the user with id `uid` is a member of the group called `groupName`.
bool velmora_access_control_hasgroup(uid_t uid, const char *groupName);

#ifdef __cplusplus
}
#endif

#endif
