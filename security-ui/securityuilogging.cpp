/*
 * Defines lcSecurityUi, which by default drops debug messages and keeps info and above.
 */
#include "securityuilogging.h"

Q_LOGGING_CATEGORY(lcSecurityUi, "org.velmoraos.quillet.securityui", QtInfoMsg)
