/*
 * Declares the launcher window's owner; window() hands out the parentless HomeWindow made in the
 * constructor.
 */
#ifndef LAUNCHERVIEW_H
#define LAUNCHERVIEW_H

#include <QObject>

class HomeWindow;

// Owns the launcher's full-screen window.
class LauncherView : public QObject
{
    Q_OBJECT
public:
    explicit LauncherView(QObject *parent = nullptr);

    HomeWindow *window() const;

private:
    HomeWindow *m_window;
};

#endif
