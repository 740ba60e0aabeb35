/*
 * Answers process questions for QML through a ProcessInfo held by value, either given by the
 * caller or default-built. Command matching scores candidate pids through it. Launcher matching
 * reads a window's command line from it only when the matcher asks for it. The out-of-memory score
 * goes first to the window's client over its surface and, failing that, straight into the score
 * file that ProcessInfo names for the window's process.
 */
#include "korvosysteminfo.h"

#include "launchermatching.h"
#include "launcheritem.h"
#include "quilletcompositorwindow.h"
#include "quilletoomscoreop.h"
#include "qwaylandsurface.h"

#include <QFile>
#include <QQuickItem>

namespace {

// A process scored below this is left alone: the system protects it on purpose.
const int ProtectedOomScore = -50;

} // namespace

KorvoSystemInfo::KorvoSystemInfo(QObject *parent)
    : KorvoSystemInfo(ProcessInfo(), parent)
{
}

KorvoSystemInfo::KorvoSystemInfo(const ProcessInfo &processInfo, QObject *parent)
    : QObject(parent)
    , m_processInfo(processInfo)
{
}

KorvoSystemInfo::~KorvoSystemInfo() = default;

int KorvoSystemInfo::matchingPidForCommand(const QVariant &pids, const QString &cmd, bool ignoreInvoker) const
{
    // Undefined pids (an invalid variant) mean every process ProcessInfo lists, turned into a list
    // so the list branch below handles them.
    QVariant candidates = pids;
    if (!candidates.isValid()) {
        QVariantList everyProcess;
        const QList<int> processIds = m_processInfo.processIds();
        for (int pid : processIds)
            everyProcess.append(pid);
        candidates = everyProcess;
    }

    if (candidates.canConvert<QVariantList>()) {
        int best = -1;
        // Starting at 0 means a pid needs a positive score to be picked. On equal scores the
        // earlier pid in the list is kept, because only a strictly higher score replaces it.
        int bestScore = 0;
        const QVariantList list = candidates.toList();
        for (const QVariant &element : list) {
            const int pid = element.toInt();
            const int score = m_processInfo.commandMatchScore(pid, cmd, ignoreInvoker);
            if (score > bestScore) {
                best = pid;
                bestScore = score;
            }
        }
        return best;
    }

    // Not a list, so it is read as one pid; anything that does not convert to an integer gives -1.
    bool isNumber = false;
    const int pid = candidates.toInt(&isNumber);
    if (isNumber)
        return ProcessInfo::runsCommand(m_processInfo.commandLineForPid(pid), cmd, ignoreInvoker) ? pid : -1;
    return -1;
}

QString KorvoSystemInfo::desktopNameForPid(int pid) const
{
    return m_processInfo.desktopNameForPid(pid);
}

bool KorvoSystemInfo::isWindowForLauncherItem(QuilletCompositorWindow *window, LauncherItem *item) const
{
    // The command line is handed over as a callable, so it is read from the process only if the
    // matcher needs it.
    return LauncherMatching::isWindowForLauncherItem(window, item, [&] {
        return m_processInfo.commandLineForPid(int(window->processId()));
    });
}

bool KorvoSystemInfo::itemAcceptsInputMethod(QQuickItem *item) const
{
    if (!item)
        return false;
    if (item->flags() & QQuickItem::ItemAcceptsInputMethod)
        return true;
    // A window of another client counts as taking input; the compositor's own windows
    // (isOwnWindow) do not.
    if (const auto *window = qobject_cast<QuilletCompositorWindow *>(item))
        return !window->isOwnWindow();
    return false;
}

void KorvoSystemInfo::adjustOOMScore(int score, QObject *window) const
{
    const auto *compositorWindow = qobject_cast<QuilletCompositorWindow *>(window);
    // Only compositor windows have a process to score; any other object is ignored.
    if (!compositorWindow)
        return;
    QuilletOomScoreOp request(score);
    if (QWaylandSurface *surface = compositorWindow->surface()) {
        // When the client takes the request, the score file is left alone.
        if (surface->sendInterfaceOp(request))
            return;
    }

    const QString path = m_processInfo.oomScoreFile(int(compositorWindow->processId()));
    const QByteArray pathName = QFile::encodeName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Unable to open %s for reading", pathName.constData());
        return;
    }
    bool parsed = false;
    const int current = file.readAll().trimmed().toInt(&parsed);
    // A current score below -50 keeps its value. Example: a current -100 returns here, while a
    // current 0 or -50 goes on to be overwritten.
    if (parsed && current < ProtectedOomScore)
        return;
    // An unreadable value is treated as 0 and so is overwritten like any other.
    if (!parsed)
        qWarning("Failed to parse the oom score for %s, assuming '0'", pathName.constData());
    file.close();

    // Opening the file write-only truncates it, so the new number replaces the old text.
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Unable to open %s for writing", pathName.constData());
        return;
    }
    file.write(QByteArray::number(score));
}
