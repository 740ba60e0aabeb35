#include "homelogging.h"

Q_LOGGING_CATEGORY(lcHome, "org.velmoraos.quillet", QtWarningMsg)
