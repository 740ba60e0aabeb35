/*
 * Implements the dialog window's properties and publishes them to the compositor as window
 * properties. category and useDialogBackground can be set only until componentComplete, which then
 * tries to publish them. Each SurfaceCreated event publishes them again, since a new platform
 * window starts without them.
 */
#include "systemdialogwindow.h"

#include "windowproperties.h"

#include <QPlatformSurfaceEvent>

SystemDialogWindow::SystemDialogWindow(QWindow *parent)
    : QQuickWindow(parent)
{
}

SystemDialogWindow::DialogCategory SystemDialogWindow::category() const
{
    return m_category;
}

// Emits also for an unchanged value: QML declarations rely on the signal to see the assignment.
void SystemDialogWindow::setCategory(DialogCategory category)
{
    // Once the declaration is complete the value is frozen: the setter returns quietly and emits
    // nothing.
    if (m_completed)
        return;
    m_category = category;
    emit categoryChanged();
}

bool SystemDialogWindow::useDialogBackground() const
{
    return m_useDialogBackground;
}

void SystemDialogWindow::setUseDialogBackground(bool use)
{
    if (m_completed)
        return;
    m_useDialogBackground = use;
}

QString SystemDialogWindow::title() const
{
    return QWindow::title();
}

void SystemDialogWindow::setTitle(const QString &title)
{
    if (title == QWindow::title())
        return;
    QWindow::setTitle(title);
    emit titleChanged();
}

void SystemDialogWindow::classBegin()
{
    // Reopens the setters for the property assignments of the QML declaration that follows.
    m_completed = false;
}

void SystemDialogWindow::componentComplete()
{
    m_completed = true;
    updateWindowCategory();
}

bool SystemDialogWindow::event(QEvent *event)
{
    // Publishing happens before the base class handles the event, so the values are set as soon as
    // the platform surface exists.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
        updateWindowCategory();
    return QQuickWindow::event(event);
}

void SystemDialogWindow::updateWindowCategory()
{
    QString text;
    // There is no default case: a value outside the enum leaves text empty, and then only the
    // background flag is written.
    switch (m_category) {
    case Dialog:
        text = QStringLiteral("dialog");
        break;
    case Alarm:
        text = QStringLiteral("alarm");
        break;
    case Call:
        text = QStringLiteral("call");
        break;
    }
    // Before the platform window exists there is nothing to publish to; SurfaceCreated comes later.
    if (!handle())
        return;
    if (!text.isEmpty())
        WindowProperties::set(this, QStringLiteral("CATEGORY"), text);
    WindowProperties::set(this, QStringLiteral("USE_DIALOG_BACKGROUND"), m_useDialogBackground);
}
