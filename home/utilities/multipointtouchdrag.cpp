/*
 * Recognises a drag made with a set number of fingers by filtering every event of the item's
 * window. A touch sequence goes from Idle to Tracking at its start. It becomes Rejected when too
 * many fingers are down, or when fewer are down and one travels past the threshold. It becomes
 * Active once exactly `fingers` points are down. On becoming active, the drag sends a TouchCancel
 * to the window and then consumes the sequence's updates. While active, delta adds up the mean
 * step along the drag, scaled by the window's size, and it returns to 0 when the sequence ends.
 */
#include "multipointtouchdrag.h"

#include <QGuiApplication>
#include <QQmlInfo>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <QTouchEvent>

#include <cmath>

namespace {

int pointsDown(const QTouchEvent *event)
{
    int count = 0;
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        // Released points are not counted, so an event where one of three fingers lifts reports
        // two down.
        if (point.state() & (Qt::TouchPointPressed | Qt::TouchPointMoved | Qt::TouchPointStationary))
            ++count;
    }
    return count;
}

bool isPortrait(Qt::ScreenOrientation orientation)
{
    return orientation == Qt::PortraitOrientation || orientation == Qt::InvertedPortraitOrientation;
}

} // namespace

MultiPointTouchDrag::MultiPointTouchDrag(QQuickItem *parent)
    : QQuickItem(parent)
    , m_threshold(2.0f * QGuiApplication::styleHints()->startDragDistance())
{
    connect(this, &QQuickItem::enabledChanged, this, &MultiPointTouchDrag::updateFiltering);
}

MultiPointTouchDrag::~MultiPointTouchDrag()
{
    stopFiltering();
}

int MultiPointTouchDrag::fingers() const
{
    return m_fingers;
}

void MultiPointTouchDrag::setFingers(int fingers)
{
    if (m_fingers == fingers)
        return;
    if (active())
        qmlInfo(this) << "Changing fingers while active -- unspecified behavior";
    m_fingers = fingers;
    emit fingersChanged();
}

MultiPointTouchDrag::Direction MultiPointTouchDrag::direction() const
{
    return m_direction;
}

void MultiPointTouchDrag::setDirection(Direction direction)
{
    if (m_direction == direction)
        return;
    if (active())
        qmlInfo(this) << "Chaning direction while active -- unspecified behavior";
    m_direction = direction;
    emit directionChanged();
}

Qt::ScreenOrientation MultiPointTouchDrag::orientation() const
{
    return m_orientation;
}

void MultiPointTouchDrag::setOrientation(Qt::ScreenOrientation orientation)
{
    // Resolved to the screen's real orientation when a window and screen exist. Otherwise it stays
    // Primary, and stepAlongDrag counts every step as 0.
    if (orientation == Qt::PrimaryOrientation && m_window && m_window->screen())
        orientation = m_window->screen()->primaryOrientation();
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    emit orientationChanged();
}

bool MultiPointTouchDrag::active() const
{
    return m_state == Active;
}

float MultiPointTouchDrag::delta() const
{
    return m_delta;
}

bool MultiPointTouchDrag::deltaIncreasing() const
{
    return m_deltaIncreasing;
}

MultiPointTouchDrag::State MultiPointTouchDrag::state() const
{
    return m_state;
}

float MultiPointTouchDrag::threshold() const
{
    return m_threshold;
}

void MultiPointTouchDrag::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // The filter must leave the old window before m_window changes, since stopFiltering acts
        // on m_window.
        stopFiltering();
        m_window = value.window;
        updateFiltering();
    }
    QQuickItem::itemChange(change, value);
}

void MultiPointTouchDrag::stopFiltering()
{
    if (m_window && m_filtering)
        m_window->removeEventFilter(this);
    m_filtering = false;
}

void MultiPointTouchDrag::updateFiltering()
{
    if (!m_window)
        return;
    if (isEnabled() && !m_filtering) {
        // Clears state and delta, so a sequence half seen before filtering starts does not carry
        // over.
        setState(Idle);
        resetDelta();
        m_window->installEventFilter(this);
        m_filtering = true;
    } else if (!isEnabled() && m_filtering) {
        m_window->removeEventFilter(this);
        m_filtering = false;
        setState(Rejected);
    }
}

void MultiPointTouchDrag::setState(State state)
{
    const State before = m_state;
    if (state == before)
        return;
    if (before == Tracking && state == Active) {
        // The window's other touch handlers let go of the sequence before the drag takes it.
        if (m_window) {
            QTouchEvent cancel(QEvent::TouchCancel, m_device);
            // Makes eventFilter let this cancel pass when it reaches the filter, so the drag does
            // not end itself.
            m_sendingCancel = true;
            QCoreApplication::sendEvent(m_window, &cancel);
            m_sendingCancel = false;
        }
        // The state changes only after the cancel, so while the cancel is delivered the drag still
        // reads as not active.
        m_state = state;
        emit activeChanged();
        return;
    }
    m_state = state;
    if (before == Active || state == Active)
        emit activeChanged();
}

void MultiPointTouchDrag::resetDelta()
{
    if (m_delta == 0)
        return;
    m_delta = 0;
    m_deltaIncreasing = false;
    emit deltaChanged();
}

bool MultiPointTouchDrag::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    if (!isEnabled()) {
        setState(Rejected);
        return false;
    }
    if (m_sendingCancel)
        return false;

    // Kept for the TouchCancel that setState builds on activation.
    if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate)
        m_device = static_cast<QTouchEvent *>(event)->device();

    switch (event->type()) {
    case QEvent::TouchBegin:
        setState(Idle);
        resetDelta();
        return touchBegin(static_cast<QTouchEvent *>(event));
    case QEvent::TouchUpdate:
        // Idle means no TouchBegin has been seen since the last end, so the event is passed on.
        if (m_state == Idle)
            return false;
        return touchUpdate(static_cast<QTouchEvent *>(event));
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_state == Idle)
            return false;
        // Only the TouchEnd of an active drag is consumed; a TouchCancel always passes on,
        // although it still ends the drag.
        return touchEnd() && event->type() == QEvent::TouchEnd;
    default:
        return false;
    }
}

bool MultiPointTouchDrag::touchBegin(QTouchEvent *event)
{
    // Fewer points than fingers are allowed, because further fingers can land in later updates.
    if (pointsDown(event) > m_fingers) {
        setState(Rejected);
        return false;
    }
    m_delta = 0;
    m_deltaIncreasing = false;
    setState(Tracking);
    // TouchBegin is never consumed, so other handlers still see the sequence start.
    return false;
}

float MultiPointTouchDrag::stepAlongDrag(const QPointF &step) const
{
    const qreal dx = step.x();
    const qreal dy = step.y();
    const bool horizontalStep = std::abs(dx) > std::abs(dy);
    // Each step is classed by its larger component, and orientation picks the axis that counts.
    // For a vertical drag in LandscapeOrientation, dx = 5 and dy = 1 give 5, while a mainly
    // vertical step gives 0.
    if (m_direction == Vertical) {
        if (horizontalStep) {
            if (m_orientation == Qt::LandscapeOrientation)
                return dx;
            if (m_orientation == Qt::InvertedLandscapeOrientation)
                return -dx;
        } else {
            if (m_orientation == Qt::PortraitOrientation)
                return -dy;
            if (m_orientation == Qt::InvertedPortraitOrientation)
                return dy;
        }
    } else {
        if (horizontalStep) {
            if (m_orientation == Qt::PortraitOrientation)
                return dx;
            if (m_orientation == Qt::InvertedPortraitOrientation)
                return -dx;
        } else {
            if (m_orientation == Qt::LandscapeOrientation)
                return dy;
            if (m_orientation == Qt::InvertedLandscapeOrientation)
                return -dy;
        }
    }
    return 0;
}

bool MultiPointTouchDrag::touchUpdate(QTouchEvent *event)
{
    if (m_state == Rejected)
        return false;

    const QList<QTouchEvent::TouchPoint> points = event->touchPoints();
    qreal farthest = 0;
    float sum = 0;
    for (const QTouchEvent::TouchPoint &point : points) {
        const QPointF step = point.pos() - point.lastPos();
        const QPointF moved = point.pos() - point.startPos();
        // Each point's travel from its start is measured as |x| + |y|, and the largest travel is
        // compared with the threshold.
        farthest = std::max(farthest, std::abs(moved.x()) + std::abs(moved.y()));
        sum += stepAlongDrag(step);
    }
    const int down = pointsDown(event);

    // With too few fingers down, the sequence survives until one of them passes the threshold, so
    // fingers can land one at a time.
    if (m_state == Tracking) {
        if (down > m_fingers)
            setState(Rejected);
        else if (down < m_fingers && farthest > m_threshold)
            setState(Rejected);
        else if (down == m_fingers)
            setState(Active);
    } else if (m_state == Active && down == m_fingers && !points.isEmpty() && m_window) {
        // The mean step is divided by the window's height in portrait and by its width otherwise.
        // Steps of 6, 6 and 9 on a 1000-pixel-high portrait window add 0.007.
        const float step = sum / points.size();
        const int extent = isPortrait(m_orientation) ? m_window->height() : m_window->width();
        if (extent > 0)
            m_delta += step / extent;
        m_deltaIncreasing = step > 0;
        emit deltaChanged();
    }
    // Once active, every update is consumed, even one with a different finger count that leaves
    // delta unchanged.
    return m_state == Active;
}

bool MultiPointTouchDrag::touchEnd()
{
    const bool wasActive = m_state == Active;
    // Returning to Idle clears delta, so observers see it drop to 0 after the last update.
    setState(Idle);
    resetDelta();
    return wasActive;
}
