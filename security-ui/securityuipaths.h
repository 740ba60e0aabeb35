#ifndef SECURITYUIPATHS_H
#define SECURITYUIPATHS_H

#include "quilletpaths.h"

#include <QString>

// The paths of the security UI. The QML documents follow the data directory (QUILLET_DATA_DIR at
// run time); the ask-password directory and the helper are system interfaces and fixed. Tests
// reach other places through the constructors that take these as defaults.
namespace SecurityUiPaths {

inline QString askPasswordDirectory() { return QStringLiteral("/run/systemd/ask-password"); }
inline QString helperProgram() { return QStringLiteral("/usr/libexec/quillet-security-ui-helper"); }
inline QString qmlDirectory() { return Quillet::dataPath(QStringLiteral("quillet-security-ui/")); }
inline QString passwordDialog() { return qmlDirectory() + QStringLiteral("PasswordAgentDialog.qml"); }
inline QString securityCodeDialog() { return qmlDirectory() + QStringLiteral("SecurityCodeDialog.qml"); }
inline QString translationsDirectory() { return Quillet::translationsDirectory(); }

} // namespace SecurityUiPaths

#endif
