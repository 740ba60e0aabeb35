#ifndef LOCKSCREEN_H
#define LOCKSCREEN_H

#include <QObject>

class HomeWindow;

// Owns the lock screen's full-screen window.
class LockScreen : public QObject
{
    Q_OBJECT
public:
    explicit LockScreen(QObject *parent = nullptr);

    HomeWindow *window() const;

private:
    HomeWindow *m_window;
};

#endif
