#ifndef STACKABLEWINDOW_H
#define STACKABLEWINDOW_H

#include <QObject>
#include <QPointer>

class HomeWindow;

// A shell window that QML may show, close, lower and raise through its owner.
class StackableWindow : public QObject
{
    Q_OBJECT
public:
    HomeWindow *window() const;

    Q_INVOKABLE void show();
    // Lowers the window, then hides it.
    Q_INVOKABLE void close();
    Q_INVOKABLE void lower();
    // Shows the window, then raises it.
    Q_INVOKABLE void raise();

protected:
    StackableWindow(HomeWindow *window, QObject *parent);

    QPointer<HomeWindow> m_window;
};

#endif
