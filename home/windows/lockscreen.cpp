/*
 * Creates the lock screen's shell window and passes its QML the fake_operator setting as the
 * string fakeOperator. It then loads LockScreen.qml, filters the window's events through a
 * CloseEventEater and shows it full screen.
 */
#include "lockscreen.h"

#include "closeeventeater.h"
#include "homewindow.h"
#include "mgconfitem.h"
#include "shellwindow.h"

LockScreen::LockScreen(QObject *parent)
    : QObject(parent)
    , m_window(ShellWindow::create(QStringLiteral("Lock Screen")))
{
    // Read once: a later change of the key reaches the lock screen on the next start.
    const QVariant fakeOperator = MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/fake_operator")).value();
    // An unset key gives an invalid variant, and QML then receives an empty string.
    m_window->setContextProperty(QStringLiteral("fakeOperator"),
                                 fakeOperator.isValid() ? fakeOperator.toString() : QString());
    ShellWindow::load(m_window, QStringLiteral("lockscreen/LockScreen.qml"),
                      "LockScreen: Errors while loading LockScreen.qml");
    m_window->installEventFilter(new CloseEventEater(this));
    m_window->showFullScreen();
}

HomeWindow *LockScreen::window() const
{
    return m_window;
}
