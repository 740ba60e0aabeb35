#ifndef HOMELOGGING_H
#define HOMELOGGING_H

#include <QLoggingCategory>

// The home program's logging category, "org.velmoraos.quillet"; debug and info output is off
// unless enabled through the logging rules.
Q_DECLARE_LOGGING_CATEGORY(lcHome)
// The storage device listener's category, "org.velmoraos.quillet.memorycard"; warnings on.
Q_DECLARE_LOGGING_CATEGORY(lcMemoryCard)

#endif
