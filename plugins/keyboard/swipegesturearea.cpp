/*
 * Follows a single-pointer swipe over the item's children. The child filter records the press
 * origin, passes moves to continueSwipe and ends the swipe on release, and a second touch point
 * cancels it. The first move past a threshold fixes the direction. When that direction is allowed,
 * the item takes the mouse grab, and mouseMoveEvent and mouseReleaseEvent then carry the swipe.
 * swipeAmount is the signed distance along the swipe's axis from where it started, and stopSwipe
 * resets it and gives up the grab.
 */
#include "swipegesturearea.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include <cstdlib>

SwipeGestureArea::SwipeGestureArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this the filter below would never see the children's events.
    setFiltersChildMouseEvents(true);
    // Once the swipe holds the grab, its moves and release come to this item directly.
    setAcceptedMouseButtons(Qt::LeftButton);
}

void SwipeGestureArea::setSwipeEnabled(bool enabled)
{
    if (m_swipeEnabled == enabled)
        return;
    m_swipeEnabled = enabled;
    emit swipeEnabledChanged();
    // Toggling the property either way during a press ends the swipe.
    if (m_pressed)
        stopSwipe();
}

void SwipeGestureArea::setThresholdX(int threshold)
{
    if (m_thresholdX == threshold)
        return;
    m_thresholdX = threshold;
    emit thresholdXChanged();
}

void SwipeGestureArea::setThresholdY(int threshold)
{
    if (m_thresholdY == threshold)
        return;
    m_thresholdY = threshold;
    emit thresholdYChanged();
}

void SwipeGestureArea::setAllowedDirections(int directions)
{
    if (m_allowedDirections == directions)
        return;
    m_allowedDirections = directions;
    // Example: with a leftward direction (1), a new set of Up|Down (12) gives 1 & 12 = 0 and
    // cancels. m_direction is tested even when no swipe is running.
    if (!(m_direction & directions))
        cancelGesture();
    emit allowedDirectionsChanged();
}

void SwipeGestureArea::cancelGesture()
{
    stopSwipe();
}

bool SwipeGestureArea::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    // Every path returns false, so the children always get their events and the filter only
    // watches.
    if (!m_swipeEnabled)
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        QQuickItem *grabber = window() ? window()->mouseGrabberItem() : nullptr;
        // A press that another item already grabbed is not followed.
        if (grabber && grabber != this)
            break;
        // In this item's coordinates, which its own handlers see once it holds the grab.
        const QPointF position = mapFromItem(item, static_cast<QMouseEvent *>(event)->localPos());
        m_pressed = true;
        m_origin = QPoint(qRound(position.x()), qRound(position.y()));
        break;
    }
    case QEvent::MouseMove:
        continueSwipe(mapFromItem(item, static_cast<QMouseEvent *>(event)->localPos()));
        break;
    case QEvent::MouseButtonRelease:
        stopSwipe();
        break;
    case QEvent::TouchUpdate:
        // A second finger ends the swipe.
        if (static_cast<QTouchEvent *>(event)->touchPoints().size() > 1)
            cancelGesture();
        break;
    default:
        break;
    }
    return false;
}

void SwipeGestureArea::mouseMoveEvent(QMouseEvent *event)
{
    // While disabled, moves are still accepted but change nothing.
    if (m_swipeEnabled)
        continueSwipe(event->localPos());
    event->accept();
}

void SwipeGestureArea::mouseReleaseEvent(QMouseEvent *event)
{
    stopSwipe();
    event->accept();
}

void SwipeGestureArea::mouseUngrabEvent()
{
    stopSwipe();
}

void SwipeGestureArea::continueSwipe(const QPointF &position)
{
    if (!m_pressed)
        return;
    const int x = qRound(position.x());
    const int y = qRound(position.y());

    if (!m_started) {
        const int dx = x - m_origin.x();
        // The horizontal test comes first, so a move past both thresholds counts as horizontal.
        // Example with both thresholds at 20: dx = -25 and dy = 30 give Left, while dx = 5 and dy
        // = -22 give Up.
        if (std::abs(dx) < m_thresholdX) {
            const int dy = y - m_origin.y();
            if (std::abs(dy) < m_thresholdY)
                return;
            m_direction = dy < 1 ? DirectionUp : DirectionDown;
        } else {
            // With thresholdX at 0 this branch is always taken, and dx = 0 counts as Left.
            m_direction = dx < 1 ? DirectionLeft : DirectionRight;
        }
        // Later amounts are measured from this point, not from the press.
        m_origin = QPoint(x, y);
        m_started = true;
        emit directionChanged();
        // A direction that is not allowed is still reported and the swipe still starts, but
        // without the grab the children keep the events and moves arrive only through the filter.
        if (m_direction & m_allowedDirections) {
            grabMouse();
            m_gestureInProgress = true;
            emit gestureInProgressChanged();
        }
        // The first move past the threshold emits no swipeAmountChanged.
        return;
    }

    const bool horizontal = m_direction == DirectionLeft || m_direction == DirectionRight;
    m_swipeAmount = horizontal ? x - m_origin.x() : y - m_origin.y();
    if ((m_direction == DirectionRight || m_direction == DirectionDown) && m_swipeAmount < 0) {
        // Relies on the enum's powers of two: Right 2 / 2 = Left 1 and Down 8 / 2 = Up 4, and
        // doubling goes back. Example: with origin x = 100 and direction Right, a move to x = 90
        // gives an amount of -10 and turns the direction Left. The flip does not recheck
        // allowedDirections.
        m_direction = static_cast<Direction>(m_direction / 2);
        emit directionChanged();
    } else if ((m_direction == DirectionLeft || m_direction == DirectionUp) && m_swipeAmount > 0) {
        m_direction = static_cast<Direction>(m_direction * 2);
        emit directionChanged();
    }
    emit swipeAmountChanged();
}

void SwipeGestureArea::stopSwipe()
{
    // Cleared first: releasing the grab below comes back here through the ungrab handler.
    m_pressed = false;
    // ungrabMouse is called only while this item holds the grab.
    if (window() && window()->mouseGrabberItem() == this)
        ungrabMouse();
    // A press that never passed the threshold has nothing more to reset, and m_direction keeps its
    // last value either way.
    if (!m_started)
        return;
    m_started = false;
    if (m_gestureInProgress) {
        m_gestureInProgress = false;
        emit gestureInProgressChanged();
    }
    m_swipeAmount = 0;
    emit swipeAmountChanged();
}
