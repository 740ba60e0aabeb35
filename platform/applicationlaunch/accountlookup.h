#ifndef ACCOUNTLOOKUP_H
#define ACCOUNTLOOKUP_H

#include <QString>

#include <sys/types.h>

#include <optional>

// The system's user database, looked up by name: a user's or a group's id, or nothing when
// there is no such entry.
namespace AccountLookup {

std::optional<uid_t> userId(const QString &name);
std::optional<gid_t> groupId(const QString &name);

} // namespace AccountLookup

#endif
