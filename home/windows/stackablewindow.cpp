/*
 * Forwards QML's show, close, lower and raise to the held window. m_window is a QPointer, so every
 * call does nothing once the window has been destroyed.
 */
#include "stackablewindow.h"

#include "homewindow.h"

StackableWindow::StackableWindow(HomeWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

HomeWindow *StackableWindow::window() const
{
    return m_window;
}

void StackableWindow::show()
{
    if (m_window)
        m_window->show();
}

void StackableWindow::close()
{
    if (!m_window)
        return;
    m_window->lower();
    m_window->hide();
}

void StackableWindow::lower()
{
    if (m_window)
        m_window->lower();
}

void StackableWindow::raise()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
}
