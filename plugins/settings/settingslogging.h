#ifndef SETTINGSLOGGING_H
#define SETTINGSLOGGING_H

#include <QLoggingCategory>

// The settings plug-in's messages: warnings on, info and debug off unless enabled.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

#endif
