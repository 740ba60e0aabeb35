/*
 * Creates the launcher's shell window and exposes that window to its own QML as launcherView. It
 * then loads LauncherView.qml, filters the window's events through a CloseEventEater owned by this
 * object, and shows it full screen.
 */
#include "launcherview.h"

#include "closeeventeater.h"
#include "homewindow.h"
#include "shellwindow.h"

LauncherView::LauncherView(QObject *parent)
    : QObject(parent)
    , m_window(ShellWindow::create(QStringLiteral("Launcher")))
{
    m_window->setContextProperty(QStringLiteral("launcherView"), m_window);
    ShellWindow::load(m_window, QStringLiteral("launcher/LauncherView.qml"),
                      "LauncherView: Errors while loading LauncherView.qml");
    m_window->installEventFilter(new CloseEventEater(this));
    m_window->showFullScreen();
}

HomeWindow *LauncherView::window() const
{
    return m_window;
}
