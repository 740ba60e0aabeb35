/*
 * Defines the category once; other files use it through the header's declaration.
 */
#include "settingslogging.h"

Q_LOGGING_CATEGORY(lcSettings, "org.velmoraos.settings.framework", QtWarningMsg)
