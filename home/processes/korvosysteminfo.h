#ifndef KORVOSYSTEMINFO_H
#define KORVOSYSTEMINFO_H

#include "processinfo.h"

#include <QObject>
#include <QVariant>

class LauncherItem;
class QQuickItem;
class QuilletCompositorWindow;

// Process facts for the home screen's QML: which process runs a command, the application name of
// a process, whether a window belongs to a launcher item, whether an item takes text input, and
// how expendable a window's process is to the kernel's out-of-memory killer.
class KorvoSystemInfo : public QObject
{
    Q_OBJECT

public:
    explicit KorvoSystemInfo(QObject *parent = nullptr);
    explicit KorvoSystemInfo(const ProcessInfo &processInfo, QObject *parent = nullptr);
    ~KorvoSystemInfo() override;

    // The process among `pids` (a list, a single pid, or undefined for every process) that best
    // runs `cmd`; -1 if none does. A single pid needs a score above 3, a list any score above 0.
    Q_INVOKABLE int matchingPidForCommand(const QVariant &pids, const QString &cmd, bool ignoreInvoker) const;
    Q_INVOKABLE QString desktopNameForPid(int pid) const;
    Q_INVOKABLE bool isWindowForLauncherItem(QuilletCompositorWindow *window, LauncherItem *item) const;
    Q_INVOKABLE bool itemAcceptsInputMethod(QQuickItem *item) const;
    // Asks the window's client to set its process's score; when the client does not take the
    // request, writes the score itself, leaving processes below -50 (system services) alone.
    Q_INVOKABLE void adjustOOMScore(int score, QObject *window) const;

private:
    ProcessInfo m_processInfo;
};

#endif
