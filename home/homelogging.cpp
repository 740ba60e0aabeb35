#include "homelogging.h"

Q_LOGGING_CATEGORY(lcQuillet, "org.velmoraos.quillet", QtWarningMsg)
