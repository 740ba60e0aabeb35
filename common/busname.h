#ifndef BUSNAME_H
#define BUSNAME_H

#include <QString>

class QDBusConnection;
class QLoggingCategory;

namespace Quillet {

// Asks the bus for a well-known name, queued behind its current owner. Returns true when the
// name is ours now. When another connection holds it, or the bus refuses it, `failure` is
// logged and the program goes on: a queued request gets the name as soon as the holder lets
// go, so a process that took our name first cannot end the program, nor keep a restarting
// service failing in a loop.
// Messages go to `category`, the default one when none is given.
bool claimBusName(QDBusConnection bus, const QString &name, const char *failure,
                  const QLoggingCategory *category = nullptr);

} // namespace Quillet

#endif
