#ifndef LAUNCHERMATCHING_H
#define LAUNCHERMATCHING_H

#include <QString>
#include <QStringList>

#include <functional>

class LauncherItem;
class QuilletCompositorWindow;

// How a compositor window is tied to the launcher item (desktop entry) of its application.
namespace LauncherMatching {

// Whether `window` belongs to the application of `item`: by the package name the item declares,
// else by the package its command starts, else by how well the window's process runs the item's
// command. `commandLine` yields the window's process's command line; it is called only when the
// last rule is reached, so callers can read it lazily and once.
bool isWindowForLauncherItem(QuilletCompositorWindow *window, const LauncherItem *item,
                             const std::function<QStringList()> &commandLine);

// The package an item's application is known by: its "X-apkd-packageName", else the file name of
// its "X-apkd-apkfile" without the version and ".apk" suffix; empty when it has neither.
QString packageName(const LauncherItem *item);

} // namespace LauncherMatching

#endif
