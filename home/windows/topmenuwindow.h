#ifndef TOPMENUWINDOW_H
#define TOPMENUWINDOW_H

#include "stackablewindow.h"

// Owns the top menu's window and opens its power menu when the power key asks for it.
class TopMenuWindow : public StackableWindow
{
    Q_OBJECT
public:
    explicit TopMenuWindow(QObject *parent = nullptr);

private slots:
    void powerButton(const QString &button);
};

#endif
