#ifndef SECURITYUILOGGING_H
#define SECURITYUILOGGING_H

#include <QLoggingCategory>

// The security UI's log. Passwords, codes and cookies never go into it.
Q_DECLARE_LOGGING_CATEGORY(lcSecurityUi)

#endif
