/*
 * Defines the two logging categories; each prints only warnings and worse by default.
 */
#include "homelogging.h"

Q_LOGGING_CATEGORY(lcHome, "org.velmoraos.quillet", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMemoryCard, "org.velmoraos.quillet.memorycard", QtWarningMsg)
