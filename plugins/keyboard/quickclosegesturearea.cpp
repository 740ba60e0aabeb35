/*
 * Records each press position and time, then on every move compares downward travel with threshold
 * and elapsed time with MaximumDuration; the filter returns false, so children still receive every
 * event.
 */
#include "quickclosegesturearea.h"

#include <QMouseEvent>

QuickCloseGestureArea::QuickCloseGestureArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFiltersChildMouseEvents(true);
}

void QuickCloseGestureArea::setThreshold(int threshold)
{
    if (m_threshold == threshold)
        return;
    m_threshold = threshold;
    emit thresholdChanged();
}

bool QuickCloseGestureArea::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    Q_UNUSED(item)
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPointF position = static_cast<QMouseEvent *>(event)->localPos();
        m_pressY = qRound(position.y());
        m_pressed = true;
        m_timer.restart();
        break;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            break;
        const int y = qRound(static_cast<QMouseEvent *>(event)->localPos().y());
        // y grows downward. Example: threshold 50, a press at y 100 and a move to y 160 within 800
        // ms trigger once, since m_pressed stays cleared until the next press.
        if (y - m_pressY > m_threshold && m_timer.elapsed() < MaximumDuration) {
            m_pressed = false;
            emit triggered();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    default:
        break;
    }
    return false;
}
