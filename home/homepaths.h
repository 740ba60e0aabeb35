#ifndef HOMEPATHS_H
#define HOMEPATHS_H

#include "quilletpaths.h"

#include <QStandardPaths>
#include <QString>

// The absolute paths of the home program. Kernel interfaces are fixed; installed data follows
// the data directory (QUILLET_DATA_DIR at run time).
namespace HomePaths {

inline QString noSwappingTasks() { return QStringLiteral("/sys/fs/cgroup/memory/noswapping/tasks"); }
inline QString interactiveTasks() { return QStringLiteral("/sys/fs/cgroup/cpu,cpuacct/interactive/tasks"); }
inline QString qmlDirectory() { return Quillet::dataPath(QStringLiteral("quillet-korvo-home-qt5/")); }
inline QString translationsDirectory() { return Quillet::translationsDirectory(); }
inline QString startupWizardMarkerName() { return QStringLiteral("/.korvo-startupwizard-usersession-done"); }
inline QString procDirectory() { return QStringLiteral("/proc"); }
// The system's desktop entries, which name the applications that processes run.
inline QString applicationsDirectory() { return QStringLiteral("/usr/share/applications"); }
// The user's home, which confines screenshot files, and the pictures directory they default to.
inline QString homeDirectory() { return QStandardPaths::writableLocation(QStandardPaths::HomeLocation); }
inline QString picturesDirectory() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

// The home program's own settings; "SystemApplications/list" names applications that stay.
inline QString homeConfigurationFile() { return Quillet::dataPath(QStringLiteral("quillet/quillet.conf")); }

// Where the installed programs are, among them the services the home program may start.
inline QString programsDirectory() { return QStringLiteral(QUILLET_INSTALL_BIN_DIR); }

// Geoclue position providers describe themselves in "*.provider" files here.
inline QString geoclueProvidersDirectory() { return QStringLiteral("/usr/share/geoclue-providers"); }

} // namespace HomePaths

#endif
