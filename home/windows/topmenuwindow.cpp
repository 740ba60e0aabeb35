#include "topmenuwindow.h"

#include "homewindow.h"
#include "mgconfitem.h"
#include "shellwindow.h"

#include <QDBusConnection>
#include <QMetaObject>

TopMenuWindow::TopMenuWindow(QObject *parent)
    : StackableWindow(ShellWindow::create(QStringLiteral("TopMenu"), QStringLiteral("topmenu")), parent)
{
    // The top menu's shortcut list, followed while the window lives.
    m_window->setContextProperty(QStringLiteral("topMenuShortcuts"),
                                 new MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/topmenu_shortcuts"), m_window));
    ShellWindow::load(m_window, QStringLiteral("topmenu/TopMenuWindow.qml"),
                      "TopMenuWindow: Errors while loading TopMenuWindow.qml");
    // Only the mode-control service may open the power menu: naming its bus name makes the
    // bus library deliver the signal from that name's current owner alone.
    QDBusConnection::systemBus().connect(QStringLiteral("com.nokia.mce"), QStringLiteral("/com/nokia/mce/signal"),
                                         QStringLiteral("com.nokia.mce.signal"),
                                         QStringLiteral("power_button_trigger"), this, SLOT(powerButton(QString)));
    m_window->showFullScreen();
}

void TopMenuWindow::powerButton(const QString &button)
{
    if (button != QLatin1String("power-key-menu") || !m_window || !m_window->rootObject())
        return;
    QMetaObject::invokeMethod(m_window->rootObject(), "powerButtonTriggered", Qt::DirectConnection);
}
