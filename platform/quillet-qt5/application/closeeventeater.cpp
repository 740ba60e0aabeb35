/*
 * Filters out close events; all other events pass on unchanged.
 */
#include "closeeventeater.h"

#include <QEvent>

CloseEventEater::CloseEventEater(QObject *parent)
    : QObject(parent)
{
}

bool CloseEventEater::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        // Ignored and consumed, so the close never reaches the window.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
