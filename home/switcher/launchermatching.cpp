#include "launchermatching.h"

#include "launcheritem.h"
#include "processinfo.h"
#include "quilletcompositorwindow.h"
#include "qwaylandsurface.h"

#include <QRegularExpression>

#include <limits>

namespace {

const QString PackageNameKey = QStringLiteral("X-apkd-packageName");
const QString PackageFileKey = QStringLiteral("X-apkd-apkfile");

bool hasClassName(QuilletCompositorWindow *window, const QString &className)
{
    // An empty name would match every window whose client gave no class name.
    if (className.isEmpty())
        return false;
    const QWaylandSurface *surface = window->surface();
    return surface && surface->className() == className;
}

// The package a packaged application's command starts: its third space-separated field, up to
// the first "/" (the command names "package/activity").
QString packageOfCommand(const QString &command)
{
    const QStringList fields = command.split(QLatin1Char(' '));
    if (fields.size() < 3)
        return QString();
    return fields.at(2).section(QLatin1Char('/'), 0, 0);
}

} // namespace

namespace LauncherMatching {

bool isWindowForLauncherItem(QuilletCompositorWindow *window, const LauncherItem *item,
                             const std::function<QStringList()> &commandLine)
{
    if (!window || !item)
        return false;

    const QString packageName = item->readValue(PackageNameKey);
    if (!packageName.isEmpty())
        return hasClassName(window, packageName);
    if (!item->readValue(PackageFileKey).isEmpty())
        return hasClassName(window, packageOfCommand(item->exec()));

    const qint64 pid = window->processId();
    if (pid <= 0 || pid > std::numeric_limits<int>::max())
        return false;
    return ProcessInfo::runsCommand(commandLine(), item->exec(), false);
}

QString packageName(const LauncherItem *item)
{
    const QString declared = item->readValue(PackageNameKey);
    if (!declared.isEmpty())
        return declared;
    // Only the version and suffix that end the name: ".apk" inside a package name stays.
    static const QRegularExpression versionAndSuffix(QStringLiteral("-?\\d*\\.apk$"));
    const QString packageFile = item->readValue(PackageFileKey);
    return packageFile.mid(packageFile.lastIndexOf(QLatin1Char('/')) + 1).remove(versionAndSuffix);
}

} // namespace LauncherMatching
