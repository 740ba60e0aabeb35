#ifndef CLOSEEVENTEATER_H
#define CLOSEEVENTEATER_H

#include <QObject>

// An event filter that swallows close requests, so a permanent window cannot be closed by the
// window system: install it on the window with installEventFilter().
class CloseEventEater : public QObject
{
    Q_OBJECT

public:
    explicit CloseEventEater(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif
