/*
 * Filters one window's touch events so that a single-finger drag starting in a window edge strip
 * drives the registered peek filters instead of reaching the window. eventFilter sorts each event
 * by the current FilterState. handleTouchBegin picks candidate edges from rectangles that
 * updateGeometry rebuilds lazily after invalidate(). handleTouchUpdate then decides a direction
 * and starts the filters, and handleTouchEnd finishes them. Events withheld while Capturing are
 * copied by storeEvent and sent back to the window by replayStoredEvents when setState leaves
 * Capturing for Idle or PassThrough, while property setters push their values down to every
 * registered filter.
 */
#include "peekfilterattached.h"
#include "peekfilter.h"

#include "theme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <QTimerEvent>
#include <QTouchEvent>
#include <QtQml>

namespace {

// Read once as the library loads: the log records every touch position, so it stays off unless
// asked for.
const bool TouchDebug = !qEnvironmentVariableIsEmpty("QUILLET_COMPOSITOR_TOUCH_DEBUG");

// Per window edge (Left, Top, Right, Bottom): the direction pointing away from it.
const QPointF Directions[4] = { QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1) };

// Projection of a onto b. The Directions entries are unit vectors, so the result is the distance
// moved away from an edge: a move of (30, 2) gives 30 for the left edge and -30 for the right.
qreal dot(const QPointF &a, const QPointF &b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// Returns the point with the given id, or null when the event has none, as with the id -1 used
// when no point is tracked. The pointer refers into the event's own list, so it is only valid
// while the event is.
const QTouchEvent::TouchPoint *findPoint(const QTouchEvent *event, int id)
{
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        if (point.id() == id)
            return &point;
    }
    return nullptr;
}

// Appends one point to a nospace debug stream: its id and state, its contact rectangle centred on
// its position, then pressure, velocity, and its current, last and start positions.
void describePoint(QDebug &debug, const QTouchEvent::TouchPoint &point)
{
    debug << point.id();
    switch (point.state()) {
    case Qt::TouchPointPressed:
        debug << " pressed";
        break;
    case Qt::TouchPointMoved:
        debug << " moved";
        break;
    case Qt::TouchPointStationary:
        debug << " stationary";
        break;
    case Qt::TouchPointReleased:
        debug << " released";
        break;
    }
    const QSizeF diameters = point.ellipseDiameters();
    const QRectF rect(point.pos() - QPointF(diameters.width() / 2, diameters.height() / 2), diameters);
    debug << " rect(" << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')'
          << " pressure(" << point.pressure() << ')'
          << " velocity(" << point.velocity().x() << ',' << point.velocity().y() << ')'
          << " pos(" << point.pos().x() << ',' << point.pos().y() << ')'
          << " lastpos(" << point.lastPos().x() << ',' << point.lastPos().y() << ')'
          << " startpos(" << point.startPos().x() << ',' << point.startPos().y() << ')';
}

} // namespace

// Parented to the window, so it is destroyed with it. The style-hint drag distance sets how far a
// finger must move before a direction is decided; the velocity limit scales 120 pixels per second
// by the theme's pixel ratio.
PeekFilterAttached::PeekFilterAttached(QQuickWindow *window)
    : QObject(window)
    , m_window(window)
    , m_dragDistance(QGuiApplication::styleHints()->startDragDistance())
    , m_velocityLimit(120 * Ferrin::Theme::instance()->pixelRatio())
{
    // Sees each of the window's events before the window does.
    window->installEventFilter(this);
    // A resize moves every edge strip, so the geometry is rebuilt on the next touch begin.
    connect(window, &QWindow::widthChanged, this, &PeekFilterAttached::handleWindowResize);
    connect(window, &QWindow::heightChanged, this, &PeekFilterAttached::handleWindowResize);
    // Without a primary screen, orientation changes are not followed.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::primaryOrientationChanged, this, &PeekFilterAttached::primaryOrientationChanged);
}

PeekFilterAttached::~PeekFilterAttached() = default;

void PeekFilterAttached::setThreshold(qreal threshold)
{
    // Each setter returns early on an unchanged value, so no signal is emitted and the filters are
    // not told again.
    if (m_threshold == threshold)
        return;
    m_threshold = threshold;
    // Pushed to every registered filter through inheritThreshold. The threshold plays no part in
    // geometry, so nothing is invalidated.
    for (PeekFilter *filter : qAsConst(m_filters))
        filter->inheritThreshold(threshold);
    emit thresholdChanged();
}

void PeekFilterAttached::setBoundaryWidth(qreal width)
{
    if (m_boundaryWidth == width)
        return;
    m_boundaryWidth = width;
    for (PeekFilter *filter : qAsConst(m_filters))
        filter->inheritBoundaryWidth(width);
    invalidate();
    emit boundaryWidthChanged();
    // Until a keyboard boundary has been set explicitly, the keyboard boundary width follows this
    // value. After that, a smaller new width only produces a warning.
    if (!m_keyboardBoundarySet) {
        m_keyboardBoundaryWidth = width;
        emit keyboardBoundaryWidthChanged();
    } else if (width < m_keyboardBoundaryWidth) {
        qWarning() << "boundaryWidth < keyboardBoundaryWidth is unsupported. keyboardBoundaryWidth will be ignored.";
    }
}

void PeekFilterAttached::setBoundaryHeight(qreal height)
{
    if (m_boundaryHeight == height)
        return;
    m_boundaryHeight = height;
    for (PeekFilter *filter : qAsConst(m_filters))
        filter->inheritBoundaryHeight(height);
    invalidate();
    emit boundaryHeightChanged();
    // Same rule as in setBoundaryWidth, applied to the keyboard boundary height.
    if (!m_keyboardBoundarySet) {
        m_keyboardBoundaryHeight = height;
        emit keyboardBoundaryHeightChanged();
    } else if (height < m_keyboardBoundaryHeight) {
        qWarning() << "boundaryHeight < keyboardBoundaryHeight is unsupported. keyboardBoundaryHeight will be ignored.";
    }
}

void PeekFilterAttached::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void PeekFilterAttached::setOrientation(Qt::ScreenOrientation orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    invalidate();
    for (PeekFilter *filter : qAsConst(m_filters))
        filter->inheritOrientation(orientation);
    emit orientationChanged();
}

void PeekFilterAttached::setPressDelay(int delay)
{
    // Negative delays are ignored. A new delay takes effect the next time entering Capturing
    // starts the timer.
    if (delay < 0 || m_pressDelay == delay)
        return;
    m_pressDelay = delay;
    emit pressDelayChanged();
}

void PeekFilterAttached::setKeyboardHeight(qreal height)
{
    if (m_keyboardHeight == height)
        return;
    m_keyboardHeight = height;
    // The keyboard exclusion rect depends on this height, so it is rebuilt on the next touch
    // begin.
    invalidate();
    emit keyboardHeightChanged();
}

void PeekFilterAttached::setKeyboardBoundaryWidth(qreal width)
{
    // Set before the equality check, so even assigning the current value stops later boundary
    // changes from overwriting the keyboard boundary.
    m_keyboardBoundarySet = true;
    if (m_keyboardBoundaryWidth == width)
        return;
    m_keyboardBoundaryWidth = width;
    invalidate();
    emit keyboardBoundaryWidthChanged();
    if (width > m_boundaryWidth)
        qWarning() << "keyboardBoundaryWidth > boundaryWidth is unsupported. keyboardBoundaryWidth will be ignored.";
}

void PeekFilterAttached::setKeyboardBoundaryHeight(qreal height)
{
    m_keyboardBoundarySet = true;
    if (m_keyboardBoundaryHeight == height)
        return;
    m_keyboardBoundaryHeight = height;
    invalidate();
    emit keyboardBoundaryHeightChanged();
    if (height > m_boundaryWidth)
        qWarning() << "keyboardBoundaryHeight > boundaryWidth is unsupported. keyboardBoundaryHeight will be ignored.";
}

void PeekFilterAttached::addFilter(PeekFilter *filter)
{
    // Duplicates are not checked. The filter joins an edge list only after the next
    // updateGeometry.
    m_filters.append(filter);
    invalidate();
}

void PeekFilterAttached::removeFilter(PeekFilter *filter)
{
    // Removes every entry of the filter from all lists, including the active one, so a removed
    // filter gets no further gesture calls from this object.
    m_filters.removeAll(filter);
    for (QVector<PeekFilter *> &list : m_edgeFilters)
        list.removeAll(filter);
    m_activeFilters.removeAll(filter);
    invalidate();
}

void PeekFilterAttached::invalidate()
{
    // Only marks the geometry stale. The rebuild waits for the next accepted touch begin, so many
    // property changes cost a single rebuild.
    m_invalid = true;
}

void PeekFilterAttached::primaryOrientationChanged(Qt::ScreenOrientation)
{
    invalidate();
}

void PeekFilterAttached::handleWindowResize()
{
    // Filters recompute their default accept margins from the new window size before the geometry
    // built from them is next read.
    invalidate();
    for (PeekFilter *filter : qAsConst(m_filters))
        filter->applyDefaultAcceptMargins();
}

void PeekFilterAttached::cancelGesture()
{
    // Callable from QML. Withheld events are dropped rather than replayed; in Canceled the rest of
    // the sequence goes to the window until the next touch begin returns to Idle.
    if (m_state == Active)
        cancelActiveFilters();
    m_trackedPointId = -1;
    m_storedEvents.clear();
    setState(Canceled);
}

void PeekFilterAttached::cancelActiveFilters()
{
    // Each filter is taken off the list before its cancelGesture runs, so a handler that re-enters
    // this object does not see it again, and the loop ends with the list empty.
    while (!m_activeFilters.isEmpty())
        m_activeFilters.takeFirst()->cancelGesture();
}

void PeekFilterAttached::setState(FilterState state)
{
    if (m_state == state)
        return;
    const FilterState old = m_state;
    m_state = state;
    // Leaving Capturing stops the press timer. Withheld events go to the window only when the
    // gesture is abandoned for Idle or PassThrough; on the way to Active or Canceled they are
    // discarded.
    if (old == Capturing) {
        m_pressTimer.stop();
        if (state == Idle || state == PassThrough)
            replayStoredEvents();
        m_storedEvents.clear();
    }
    // Each capture starts with no edge chosen and gives the finger pressDelay milliseconds, 400 by
    // default, to pick a direction before timerEvent passes the sequence through.
    if (state == Capturing) {
        m_chosenEdge = -1;
        m_pressTimer.start(m_pressDelay, this);
    }
    // No sequence is in progress in Idle or Canceled, so the touch count is reset.
    if ((state == Idle || state == Canceled) && m_activeTouches > 0) {
        m_activeTouches = 0;
        emit activeTouchesChanged();
    }
    if (old == Active || state == Active)
        emit activeChanged();
}

void PeekFilterAttached::replayStoredEvents()
{
    // Taken off the list first: the window's handlers may cancel the gesture while they run.
    const std::vector<std::unique_ptr<QTouchEvent>> events = std::move(m_storedEvents);
    m_storedEvents.clear();
    // While set, eventFilter returns false for every touch event, so the replayed copies reach the
    // window instead of being captured again.
    m_replaying = true;
    for (const std::unique_ptr<QTouchEvent> &event : events) {
        // Reset before each send so that the window's acceptance of this copy can be read
        // afterwards.
        event->setAccepted(true);
        QCoreApplication::sendEvent(m_window, event.get());
        // A rejected begin means the window does not take this sequence, so the updates and the
        // end after it are not sent.
        if (event->type() == QEvent::TouchBegin && !event->isAccepted())
            break;
        if (m_state == Canceled)
            break;
    }
    m_replaying = false;
}

void PeekFilterAttached::storeEvent(const QTouchEvent *event)
{
    // Builds a separate event from the points, states, device and modifiers, plus the window,
    // target and timestamp, owned by m_storedEvents so it can be sent again later.
    auto copy = std::make_unique<QTouchEvent>(event->type(), event->device(), event->modifiers(),
                                              event->touchPointStates(), event->touchPoints());
    copy->setWindow(event->window());
    copy->setTarget(event->target());
    copy->setTimestamp(event->timestamp());
    m_storedEvents.push_back(std::move(copy));
}

void PeekFilterAttached::timerEvent(QTimerEvent *event)
{
    // Only the press timer is handled here; other timer ids go to the base class.
    if (event->timerId() != m_pressTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_pressTimer.stop();
    // The finger stayed without deciding a direction for the whole delay, so the touch is treated
    // as ordinary input and the withheld events are replayed. If the state has already changed,
    // the expiry does nothing.
    if (m_state == Capturing)
        setState(PassThrough);
}

void PeekFilterAttached::countActiveTouches(const QTouchEvent *event)
{
    int count = 0;
    // Counts points that are not being released: a one-finger begin gives 1, and the end where
    // that finger lifts gives 0. A signal is emitted only on a change.
    for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
        if (point.state() != Qt::TouchPointReleased)
            ++count;
    }
    if (count == m_activeTouches)
        return;
    m_activeTouches = count;
    emit activeTouchesChanged();
}

bool PeekFilterAttached::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the event so the window never sees it; returning false lets it
    // through.
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    if (TouchDebug)
        logEvent(event);

    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    case QEvent::TouchCancel:
        // The system ended the sequence, so active filters are canceled and Canceled lets the
        // remaining events through.
        if (m_state == Active)
            cancelActiveFilters();
        setState(Canceled);
        return false;
    default:
        return false;
    }

    // A begin after a cancel starts over from Idle.
    if (type == QEvent::TouchBegin && m_state == Canceled)
        setState(Idle);
    if (m_replaying)
        return false;
    // Updates that arrive in Idle, outside any begun sequence, are swallowed.
    if (type == QEvent::TouchUpdate && m_state == Idle)
        return true;
    if (type == QEvent::TouchUpdate && m_state == Canceled)
        return false;
    // A passed-through sequence ends here, and the state returns to Idle for the next begin.
    if (type == QEvent::TouchEnd && m_state == PassThrough) {
        setState(Idle);
        return false;
    }
    if (type == QEvent::TouchEnd && (m_state == Idle || m_state == Canceled))
        return false;
    auto *touch = static_cast<QTouchEvent *>(event);
    if (m_state == PassThrough) {
        // Touches are still counted in PassThrough, so activeTouches stays current while the
        // window gets the events.
        countActiveTouches(touch);
        return false;
    }
    countActiveTouches(touch);
    return handleTouchEvent(touch);
}

bool PeekFilterAttached::handleTouchEvent(QTouchEvent *event)
{
    // A touch begin while a sequence is still withheld or running means its end was lost.
    if (event->type() == QEvent::TouchBegin && (m_state == Capturing || m_state == Active))
        resetLostSequence();
    // Returns false when the begin is passed through and true when it is withheld.
    if (event->type() == QEvent::TouchBegin)
        return handleTouchBegin(event);

    // Updates and the end are withheld as well while Capturing, so a replay gives the window the
    // complete sequence in order.
    if (m_state == Capturing)
        storeEvent(event);
    if (event->type() == QEvent::TouchUpdate)
        handleTouchUpdate(event);
    else
        handleTouchEnd(event);
    // Every update and end reaching here is consumed. An end that takes Capturing to Idle is
    // delivered again through the replay.
    return true;
}

void PeekFilterAttached::resetLostSequence()
{
    // Active filters are canceled and withheld events are dropped, not replayed.
    if (m_state == Active)
        cancelActiveFilters();
    m_storedEvents.clear();
    m_trackedPointId = -1;
    const int touches = m_activeTouches;
    setState(Idle);
    // Entering Idle zeroed the count; the new sequence's points were already counted.
    if (touches != m_activeTouches) {
        m_activeTouches = touches;
        emit activeTouchesChanged();
    }
}

bool PeekFilterAttached::handleTouchBegin(QTouchEvent *event)
{
    // Only a single-finger begin while enabled can start a gesture. Anything else goes to the
    // window untouched until its end.
    if (!m_enabled || event->touchPoints().size() != 1) {
        setState(PassThrough);
        return false;
    }
    // Rebuilt on the begin, so the strips match the current window size, orientation, keyboard and
    // filter margins.
    if (m_invalid)
        updateGeometry();

    const QTouchEvent::TouchPoint &point = event->touchPoints().constFirst();
    const QPointF position = point.pos();
    // A rect without a positive width and height, such as the default with keyboardHeight 0,
    // excludes nothing.
    const bool excluded = m_keyboardExclusionRect.width() > 0 && m_keyboardExclusionRect.height() > 0
        && m_keyboardExclusionRect.contains(position);
    // Bit n is set for each edge n whose union strip contains the press. A corner press can set
    // two bits, e.g. 0b0011 for left and top.
    m_candidateEdges = 0;
    for (int edge = PeekFilter::LeftIndex; edge <= PeekFilter::BottomIndex; ++edge) {
        const bool contains = m_windowEdgeRects[edge].contains(position);
        if (TouchDebug)
            qDebug() << "Touch begin test contains:" << contains << "area:"
                     << QMetaEnum::fromType<PeekFilter::Area>().valueToKey(1 << edge);
        if (contains && !excluded)
            m_candidateEdges |= 1 << edge;
    }
    // A millisecond timestamp kept as 32 bits. The unsigned subtraction in handleTouchUpdate still
    // gives the elapsed time across a wrap.
    m_pressTimestamp = quint32(event->timestamp());
    m_trackedPointId = point.id();
    m_gestureDirection = QPointF();
    if (!m_candidateEdges) {
        setState(PassThrough);
        return false;
    }
    // The begin is withheld and stored first, so a later replay starts with it.
    setState(Capturing);
    storeEvent(event);
    return true;
}

void PeekFilterAttached::handleTouchUpdate(QTouchEvent *event)
{
    // A second finger during capture abandons the gesture, and setState replays the withheld
    // events.
    if (m_state == Capturing && event->touchPoints().size() > 1) {
        setState(PassThrough);
        return;
    }
    const QTouchEvent::TouchPoint *point = findPoint(event, m_trackedPointId);
    // With the tracked point absent, every active filter gets a distance of 0 and an offset of 0.
    if (!point) {
        for (int i = 0; i < m_activeFilters.size(); ++i)
            m_activeFilters.at(i)->updateGesture(0, 0);
        return;
    }
    const QPointF delta = point->pos() - point->startPos();

    // Edges are tried in Left, Top, Right, Bottom order, and the first whose outward projection
    // reaches the drag distance wins. With a drag distance of 10, a delta of (12, 11) picks Left
    // because Left is tried before Top.
    if (m_state == Capturing && m_chosenEdge < 0) {
        int decided = -1;
        qreal projection = 0;
        for (int edge = PeekFilter::LeftIndex; edge <= PeekFilter::BottomIndex; ++edge) {
            projection = dot(delta, Directions[edge]);
            if (projection >= m_dragDistance) {
                decided = edge;
                break;
            }
        }
        // Not far enough in any direction yet, so the events stay withheld.
        if (decided < 0)
            return;
        // A move away from an edge the press did not start on, such as a left-strip press dragged
        // downwards, starts no peek, so the events are replayed.
        if (!(m_candidateEdges & (1 << decided))) {
            setState(PassThrough);
            return;
        }
        m_chosenEdge = decided;
        // In floating point, and a direction decided within the press's millisecond is fast.
        const quint32 elapsed = quint32(event->timestamp()) - m_pressTimestamp;
        // A projection of 12 pixels 200 ms after the press is 60 px/s. Against a limit of 120 that
        // is slow, so 12 becomes the activation offset; a fast start uses 0.
        const bool slow = elapsed > 0 && projection * 1000.0 / elapsed < m_velocityLimit;
        m_activationOffset = slow ? projection : 0;
        if (TouchDebug)
            qDebug() << "Activation threshold:" << projection << "velocity:"
                     << (elapsed > 0 ? projection * 1000.0 / elapsed : qInf()) << "velocity limit:" << m_velocityLimit;
        // The deciding update only chooses the edge. Activation and the first progress come with
        // the next update.
        return;
    }

    // Entering Active discards the withheld events, so the window never receives this sequence.
    if (m_state == Capturing) {
        const int edge = m_chosenEdge;
        m_gestureDirection = Directions[edge];
        setState(Active);
        // By index: a filter destroyed from inside a signal leaves the list.
        const QVector<PeekFilter *> &candidates = m_edgeFilters[edge];
        for (int i = 0; i < candidates.size(); ++i) {
            PeekFilter *filter = candidates.at(i);
            // A filter is started only if the press began in one of its own two strips on this
            // edge, not just anywhere in the union.
            const bool first = filter->edgeRect(edge, 0).contains(point->startPos());
            const bool second = filter->edgeRect(edge, 1).contains(point->startPos());
            if (TouchDebug)
                qDebug() << "Capturing test contains:" << first << second << point->startPos();
            if (!first && !second)
                continue;
            m_activeFilters.append(filter);
            // The first area is the edge in the filter's own rotated frame; the second is the
            // window edge.
            filter->startGesture(PeekFilter::Area(1 << ((filter->rotation() + edge) % 4)), PeekFilter::Area(1 << edge));
            if (m_state != Active) // canceled from a gestureStarted() handler
                return;
        }
    }
    // Progress is the delta projected on the outward direction, so moving back toward the edge
    // gives negative distances.
    if (m_state == Active)
        updateActiveFilters(dot(delta, m_gestureDirection));
}

void PeekFilterAttached::updateActiveFilters(qreal distance)
{
    // By index: a filter may leave the list (destroyed) from inside its own signals.
    for (int i = 0; i < m_activeFilters.size(); ++i) {
        PeekFilter *filter = m_activeFilters.at(i);
        // Every active filter gets the same distance and the activation offset chosen when the
        // edge was decided.
        filter->updateGesture(distance, m_activationOffset);
        if (TouchDebug)
            qDebug() << "Update gesture abs:" << filter->absoluteProgress() << "progress:" << filter->progress()
                     << "threshold:" << filter->threshold();
    }
}

void PeekFilterAttached::handleTouchEnd(QTouchEvent *event)
{
    if (m_state == Active) {
        // The filters get one last update at the end position before each is finished and removed.
        if (const QTouchEvent::TouchPoint *point = findPoint(event, m_trackedPointId))
            updateActiveFilters(dot(point->pos() - point->startPos(), m_gestureDirection));
        while (!m_activeFilters.isEmpty()) {
            PeekFilter *filter = m_activeFilters.takeFirst();
            if (TouchDebug)
                qDebug() << "Finish gesture abs:" << filter->absoluteProgress() << "progress:" << filter->progress();
            filter->finishGesture();
        }
    }
    // From Capturing, this replays the withheld sequence, the end included.
    setState(Idle);
}

void PeekFilterAttached::updateGeometry()
{
    // For each window edge, rebuilds each filter's two strips, the list of filters enabled there
    // and the union used for hit tests, then rebuilds the keyboard exclusion rect.
    m_invalid = false;
    const qreal width = m_window->width();
    const qreal height = m_window->height();
    for (int edge = PeekFilter::LeftIndex; edge <= PeekFilter::BottomIndex; ++edge) {
        m_edgeFilters[edge].clear();
        QRectF bounds;
        for (PeekFilter *filter : qAsConst(m_filters)) {
            filter->updateRotation();
            // own is the filter's edge index after its rotation, and bit own of enabledAreas
            // decides whether the filter takes part on this window edge.
            const int own = (edge + filter->rotation()) % 4;
            const bool vertical = edge == PeekFilter::LeftIndex || edge == PeekFilter::RightIndex;
            // Strips run along the edge, so the length is the window height for left and right
            // edges and the width for top and bottom.
            const qreal length = vertical ? height : width;
            const bool ownVertical = own == PeekFilter::LeftIndex || own == PeekFilter::RightIndex;
            const qreal boundary = ownVertical ? filter->boundaryWidth() : filter->boundaryHeight();
            // reject is clamped to 0..length and accept to 0..length-reject.
            qreal reject = qMin(length, filter->rejectMargin(own));
            if (reject <= 0)
                reject = 0;
            const qreal accept = qMax<qreal>(0, qMin(length - reject, filter->acceptMargin(own)));
            // A left edge with height 1000, reject 50, accept 300 and boundary 24 gives first (0,
            // 50, 24, 250) and second (0, 700, 24, 250), covering y 50 to 300 and y 700 to 950.
            const qreal span = accept - reject;
            QRectF first;
            QRectF second;
            switch (edge) {
            case PeekFilter::LeftIndex:
                first = QRectF(0, reject, boundary, span);
                second = QRectF(0, height - accept, boundary, span);
                break;
            case PeekFilter::TopIndex:
                first = QRectF(reject, 0, span, boundary);
                second = QRectF(width - accept, 0, span, boundary);
                break;
            case PeekFilter::RightIndex:
                first = QRectF(width - boundary, reject, boundary, span);
                second = QRectF(width - boundary, height - accept, boundary, span);
                break;
            default:
                first = QRectF(reject, height - boundary, span, boundary);
                second = QRectF(width - accept, height - boundary, span, boundary);
                break;
            }
            // Every filter gets its rects, even when it is not enabled on this edge.
            filter->setEdgeRects(edge, first, second);
            if (filter->isEnabled() && (filter->enabledAreas() & (1 << own))) {
                m_edgeFilters[edge].append(filter);
                bounds = bounds.united(first).united(second);
            }
        }
        // The union of the enabled filters' strips. It is empty when there are none, so
        // handleTouchBegin never picks this edge.
        m_windowEdgeRects[edge] = bounds;
    }

    // Integer rect on the window side the keyboard takes for each orientation. In portrait, width
    // 720, height 1280, keyboard 400 and boundaries 24 give (24, 880, 672, 376), leaving the
    // 24-pixel side and bottom strips free for peeks.
    const int kh = int(m_keyboardHeight);
    const int kbw = int(m_keyboardBoundaryWidth);
    const int kbh = int(m_keyboardBoundaryHeight);
    const int w = int(width);
    const int h = int(height);
    switch (m_orientation) {
    case Qt::LandscapeOrientation:
        m_keyboardExclusionRect = QRectF(kbh, kbw, kh - kbh, h - 2 * kbw);
        break;
    case Qt::InvertedPortraitOrientation:
        m_keyboardExclusionRect = QRectF(kbw, kbh, w - 2 * kbw, kh - kbh);
        break;
    case Qt::InvertedLandscapeOrientation:
        m_keyboardExclusionRect = QRectF(w - kh, kbw, kh - kbh, h - 2 * kbw);
        break;
    default:
        m_keyboardExclusionRect = QRectF(kbw, h - kh, w - 2 * kbw, kh - kbh);
        break;
    }
}

void PeekFilterAttached::logEvent(const QEvent *event) const
{
    // Mouse events and touch cancels are printed whole. Touch begins, updates and ends get one
    // line describing each point, followed by the filter state.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchCancel:
        qDebug() << event << m_window;
        return;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    default:
        return;
    }
    const auto *touch = static_cast<const QTouchEvent *>(event);
    QDebug debug = qDebug().nospace().noquote();
    debug << "QTouchEvent(" << QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type())
          << " states: " << int(touch->touchPointStates()) << ", " << touch->touchPoints().size() << " points: ";
    const QList<QTouchEvent::TouchPoint> &points = touch->touchPoints();
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0)
            debug << ", ";
        describePoint(debug, points.at(i));
    }
    debug << ")";
    debug.space() << "state:" << int(m_state) << m_window;
}
