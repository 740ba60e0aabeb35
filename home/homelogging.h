#ifndef HOMELOGGING_H
#define HOMELOGGING_H

#include <QLoggingCategory>

// The home program's log, "org.velmoraos.quillet": warnings always, debug output when enabled.
Q_DECLARE_LOGGING_CATEGORY(lcQuillet)

#endif
