/*
 * Keeps the compositor's windows by id in the order they were added, owns and deletes them, and
 * announces each addition and removal. The most recently constructed instance is reachable through
 * instance(), which returns null once that instance is destroyed. It also listens on the system
 * bus for display status and turns an "off" report into displayOff(), and forwards unlock screen
 * requests as a signal.
 */
#include "quilletcompositor.h"

#include "quilletcompositorwindow.h"

#include <QDBusConnection>
#include <QLoggingCategory>
#include <QPointer>

namespace {
// Messages below warning level are suppressed unless logging rules enable them.
Q_LOGGING_CATEGORY(lcCompositor, "org.velmoraos.quillet.compositor", QtWarningMsg)
QPointer<QuilletCompositor> s_compositor;
} // namespace

QuilletCompositor::QuilletCompositor(QObject *parent)
    : QObject(parent)
{
    if (s_compositor)
        qCWarning(lcCompositor) << "A second compositor replaces the first one";
    // The QPointer clears itself when this object is destroyed, so instance() never returns a
    // dangling pointer.
    s_compositor = this;
    // Only MCE, the owner of its name, reports the display state.
    QDBusConnection::systemBus().connect(QStringLiteral("com.nokia.mce"), QStringLiteral("/com/nokia/mce/signal"),
                                         QStringLiteral("com.nokia.mce.signal"), QStringLiteral("display_status_ind"),
                                         this, SLOT(handleDisplayStatus(QString)));
}

QuilletCompositor::~QuilletCompositor()
{
    // The compositor owns every window it has added and deletes them all here.
    qDeleteAll(m_windows);
}

QuilletCompositor *QuilletCompositor::instance()
{
    return s_compositor;
}

QuilletCompositorWindow *QuilletCompositor::windowForId(int id) const
{
    return m_windows.value(id);
}

QList<int> QuilletCompositor::windowIds() const
{
    return m_order;
}

void QuilletCompositor::addWindow(QuilletCompositorWindow *window)
{
    // A null window, or a second window with an id already listed, is ignored; the first window
    // for an id stays.
    if (!window || m_windows.contains(window->windowId()))
        return;
    m_windows.insert(window->windowId(), window);
    m_order.append(window->windowId());
    emit windowAdded(window);
}

void QuilletCompositor::removeWindow(int id)
{
    QuilletCompositorWindow *window = m_windows.value(id);
    if (!window)
        return;
    // The signal is emitted before the window is deleted, so receivers can still use it.
    emit windowRemoved(window);
    m_windows.remove(id);
    m_order.removeOne(id);
    delete window;
}

void QuilletCompositor::showUnlockScreen()
{
    emit unlockScreenRequested();
}

void QuilletCompositor::handleDisplayStatus(const QString &status)
{
    // Every status other than "off" is ignored.
    if (status == QLatin1String("off"))
        emit displayOff();
}
