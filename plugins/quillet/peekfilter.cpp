/*
 * Implements one edge-swipe gesture filter driven by its window's attached object. On joining a
 * window the filter registers with that object, takes its threshold, boundary sizes and
 * orientation unless QML set them here, and gives every accept margin not set explicitly a full
 * window length chosen by the rotation between filter and screen. A gesture runs as startGesture,
 * any number of updateGesture calls, then finishGesture or cancelGesture, which set the active
 * areas, turn distance into progress and emit the result signals. The extra gesture counts only
 * once a single-shot timer started with the gesture has run out and the absolute progress is
 * beyond its own threshold.
 */
#include "peekfilter.h"
#include "peekfilterattached.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

namespace {

// Portrait and any orientation not listed count 0; only differences of these counts are used, in
// updateRotation.
int quarterTurns(Qt::ScreenOrientation orientation)
{
    switch (orientation) {
    case Qt::InvertedLandscapeOrientation:
        return 1;
    case Qt::InvertedPortraitOrientation:
        return 2;
    case Qt::LandscapeOrientation:
        return 3;
    default:
        return 0;
    }
}

// The per-bit change signals, in the order they are emitted: Left, Right, Top, Bottom.
using Signal = void (PeekFilter::*)();
// Pairs an area bit with its change signal so setAreaActive can emit per bit in a loop.
struct AreaSignal
{
    PeekFilter::Area area;
    Signal signal;
};

const AreaSignal WindowAreaSignals[] = {
    { PeekFilter::Left, &PeekFilter::windowLeftActiveChanged },
    { PeekFilter::Right, &PeekFilter::windowRightActiveChanged },
    { PeekFilter::Top, &PeekFilter::windowTopActiveChanged },
    { PeekFilter::Bottom, &PeekFilter::windowBottomActiveChanged },
};

const AreaSignal AreaSignals[] = {
    { PeekFilter::Left, &PeekFilter::leftActiveChanged },
    { PeekFilter::Right, &PeekFilter::rightActiveChanged },
    { PeekFilter::Top, &PeekFilter::topActiveChanged },
    { PeekFilter::Bottom, &PeekFilter::bottomActiveChanged },
};

// Indexed by AreaIndex (Left, Top, Right, Bottom), unlike the tables above, so setAcceptMargin can
// pick the signal by index; entries must stay in that order.
const Signal AcceptMarginSignals[] = {
    &PeekFilter::leftAcceptMarginChanged,
    &PeekFilter::topAcceptMarginChanged,
    &PeekFilter::rightAcceptMarginChanged,
    &PeekFilter::bottomAcceptMarginChanged,
};

// Same AreaIndex order, used by setRejectMargin.
const Signal RejectMarginSignals[] = {
    &PeekFilter::leftRejectMarginChanged,
    &PeekFilter::topRejectMarginChanged,
    &PeekFilter::rightRejectMarginChanged,
    &PeekFilter::bottomRejectMarginChanged,
};

} // namespace

PeekFilter::PeekFilter(QQuickItem *parent)
    : QQuickItem(parent)
{
    // 400 ms is the default extra-gesture duration; single shot because it only marks the end of
    // that span after each gesture start.
    m_extraGestureTimer.setSingleShot(true);
    m_extraGestureTimer.setInterval(400);
    connect(&m_extraGestureTimer, &QTimer::timeout, this, &PeekFilter::handleExtraGestureTimeout);
    // The base constructor already placed an item made with a parent in its window, before
    // itemChange() reached this class.
    if (QQuickWindow *w = window())
        joinWindow(w);
}

PeekFilter::~PeekFilter()
{
    // Leaves the attached object while this filter is still whole, undoing the connection
    // joinWindow made.
    leaveWindow();
}

PeekFilterAttached *PeekFilter::qmlAttachedProperties(QObject *object)
{
    // Attaches only to windows; any other object gets a warning and null.
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        qmlInfo(object) << "PeekFilter can only be attached to a Window.";
        return nullptr;
    }
    return new PeekFilterAttached(window);
}

void PeekFilter::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Fires when the item enters, leaves or changes window; the old window is always left first,
    // and value.window is null when the item leaves the scene.
    if (change == ItemSceneChange) {
        leaveWindow();
        if (value.window)
            joinWindow(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void PeekFilter::joinWindow(QQuickWindow *window)
{
    // Passing true creates the attached object if QML has not yet; the cast yields null if the
    // returned object is of another type.
    m_attached = qobject_cast<PeekFilterAttached *>(qmlAttachedPropertiesObject<PeekFilter>(window, true));
    if (m_attached) {
        m_attached->addFilter(this);
        // Toggling this item's enabled state invalidates the attached object.
        connect(this, &QQuickItem::enabledChanged, m_attached.data(), &PeekFilterAttached::invalidate);
        // Each inherit call keeps any value QML set explicitly on this filter.
        inheritBoundaryWidth(m_attached->boundaryWidth());
        inheritBoundaryHeight(m_attached->boundaryHeight());
        inheritThreshold(m_attached->threshold());
        inheritOrientation(m_attached->orientation());
    }
    // Runs without an attached object too, so margins follow the window either way.
    applyDefaultAcceptMargins();
}

void PeekFilter::leaveWindow()
{
    if (!m_attached)
        return;
    // Undoes the connect in joinWindow; without it a rejoin would add a second connection.
    disconnect(this, &QQuickItem::enabledChanged, m_attached.data(), &PeekFilterAttached::invalidate);
    m_attached->removeFilter(this);
    m_attached.clear();
}

void PeekFilter::invalidateAttached()
{
    if (m_attached)
        m_attached->invalidate();
}

void PeekFilter::setThreshold(qreal threshold, bool isExplicit)
{
    // The flag is stored even when the value is unchanged, so writing the inherited value from QML
    // still pins it.
    m_explicit[ExplicitThreshold] = isExplicit;
    if (m_threshold == threshold)
        return;
    // The value still changes after the warning.
    if (isActive())
        qmlInfo(this) << "Changing gesture threshold while active -- unspecified behavior";
    m_threshold = threshold;
    emit thresholdChanged();
}

void PeekFilter::resetThreshold()
{
    // Without an attached object the value stays as it is, but the cleared flag lets the next
    // inherited value apply.
    setThreshold(m_attached ? m_attached->threshold() : m_threshold, false);
}

void PeekFilter::setBoundaryWidth(qreal width, bool isExplicit)
{
    m_explicit[ExplicitBoundaryWidth] = isExplicit;
    if (m_boundaryWidth == width)
        return;
    if (isActive())
        qmlInfo(this) << "Changing gesture boundary width while active -- unspecified behavior";
    m_boundaryWidth = width;
    // Unlike the threshold, boundary sizes invalidate the attached object.
    invalidateAttached();
    emit boundaryWidthChanged();
}

void PeekFilter::resetBoundaryWidth()
{
    setBoundaryWidth(m_attached ? m_attached->boundaryWidth() : m_boundaryWidth, false);
}

void PeekFilter::setBoundaryHeight(qreal height, bool isExplicit)
{
    m_explicit[ExplicitBoundaryHeight] = isExplicit;
    if (m_boundaryHeight == height)
        return;
    if (isActive())
        qmlInfo(this) << "Changing gesture boundary height while active -- unspecified behavior";
    m_boundaryHeight = height;
    invalidateAttached();
    emit boundaryHeightChanged();
}

void PeekFilter::resetBoundaryHeight()
{
    setBoundaryHeight(m_attached ? m_attached->boundaryHeight() : m_boundaryHeight, false);
}

void PeekFilter::setOrientation(Qt::ScreenOrientation orientation, bool isExplicit)
{
    m_explicit[ExplicitOrientation] = isExplicit;
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    invalidateAttached();
    // A new orientation changes the rotation, which swaps which window length each default margin
    // takes.
    applyDefaultAcceptMargins();
    emit orientationChanged();
}

void PeekFilter::resetOrientation()
{
    // Without an attached object, reset goes back to portrait.
    setOrientation(m_attached ? m_attached->orientation() : Qt::PortraitOrientation, false);
}

void PeekFilter::inheritThreshold(qreal threshold)
{
    // Explicit values set from QML win over the attached object's value.
    if (!m_explicit[ExplicitThreshold])
        setThreshold(threshold, false);
}

void PeekFilter::inheritBoundaryWidth(qreal width)
{
    if (!m_explicit[ExplicitBoundaryWidth])
        setBoundaryWidth(width, false);
}

void PeekFilter::inheritBoundaryHeight(qreal height)
{
    if (!m_explicit[ExplicitBoundaryHeight])
        setBoundaryHeight(height, false);
}

void PeekFilter::inheritOrientation(Qt::ScreenOrientation orientation)
{
    if (!m_explicit[ExplicitOrientation])
        setOrientation(orientation, false);
}

void PeekFilter::setExtraGestureThreshold(qreal threshold)
{
    if (m_extraGestureThreshold == threshold)
        return;
    m_extraGestureThreshold = threshold;
    emit extraGestureThresholdChanged();
}

int PeekFilter::extraGestureDuration() const
{
    return m_extraGestureTimer.interval();
}

void PeekFilter::setExtraGestureDuration(int duration)
{
    if (m_extraGestureTimer.interval() == duration)
        return;
    m_extraGestureTimer.setInterval(duration);
    emit extraGestureDurationChanged();
}

bool PeekFilter::extraGestureThresholdExceeded() const
{
    // Both must hold: progress beyond the extra threshold and the timer started by startGesture
    // already run out; with the default threshold 0 any movement counts once the 400 ms pass.
    return m_absoluteProgress > m_extraGestureThreshold && !m_extraGestureTimer.isActive();
}

void PeekFilter::setAreaEnabled(Area area, bool enabled)
{
    // Unchanged bits return early, with no invalidation or signal; NoArea only fills the switch.
    if (m_enabledAreas.testFlag(area) == enabled)
        return;
    m_enabledAreas.setFlag(area, enabled);
    invalidateAttached();
    switch (area) {
    case Left:
        emit leftEnabledChanged();
        break;
    case Top:
        emit topEnabledChanged();
        break;
    case Right:
        emit rightEnabledChanged();
        break;
    case Bottom:
        emit bottomEnabledChanged();
        break;
    case NoArea:
        break;
    }
}

void PeekFilter::setAcceptMargin(int index, qreal margin, bool isExplicit)
{
    // Indexes outside LeftIndex..BottomIndex are ignored, which keeps m_explicit slots 4 to 7 out
    // of reach.
    if (index < LeftIndex || index > BottomIndex)
        return;
    // Slots 0 to 3 of m_explicit hold the accept-margin flags by AreaIndex.
    m_explicit[index] = isExplicit;
    if (m_acceptMargins[index] == margin)
        return;
    m_acceptMargins[index] = margin;
    invalidateAttached();
    emit(this->*AcceptMarginSignals[index])();
}

void PeekFilter::resetAcceptMargin(int index)
{
    if (index < LeftIndex || index > BottomIndex)
        return;
    // Without a window there is no default to compute; clearing the flag suffices, since
    // joinWindow applies defaults to every unflagged margin.
    if (!window()) {
        m_explicit[index] = false;
        return;
    }
    setAcceptMargin(index, defaultAcceptMargin(index), false);
}

void PeekFilter::setRejectMargin(int index, qreal margin)
{
    // Reject margins have no explicit flag and no default; they stay 0 until set.
    if (index < LeftIndex || index > BottomIndex || m_rejectMargins[index] == margin)
        return;
    m_rejectMargins[index] = margin;
    invalidateAttached();
    emit(this->*RejectMarginSignals[index])();
}

void PeekFilter::updateRotation()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenTurns = screen ? quarterTurns(screen->primaryOrientation()) : 0;
    // Adding 4 keeps the value non-negative before the modulo. Example: filter landscape (3) on a
    // portrait screen (0) gives 3; filter portrait on a landscape screen gives (0 - 3 + 4) % 4 =
    // 1.
    m_rotation = (quarterTurns(m_orientation) - screenTurns + 4) % 4;
}

qreal PeekFilter::defaultAcceptMargin(int index) const
{
    const QQuickWindow *w = window();
    // Without a window the current margin is kept.
    if (!w)
        return m_acceptMargins[index];
    // An odd sum takes the width, an even one the height. Example: window 400 x 800, rotation 0:
    // left (0) and right (2) get 800, top (1) and bottom (3) get 400; rotation 1 swaps them.
    return (index + m_rotation) % 2 ? w->width() : w->height();
}

void PeekFilter::applyDefaultAcceptMargins()
{
    if (!window())
        return;
    // Rotation is refreshed first since every default below depends on it.
    updateRotation();
    for (int index = LeftIndex; index <= BottomIndex; ++index) {
        if (!m_explicit[index])
            setAcceptMargin(index, defaultAcceptMargin(index), false);
    }
}

void PeekFilter::setEdgeRects(int edge, const QRectF &first, const QRectF &second)
{
    // The rects are stored as given and read back only by edgeRect.
    m_edgeRects[edge][0] = first;
    m_edgeRects[edge][1] = second;
}

void PeekFilter::startGesture(Area area, Area windowArea)
{
    // Restarting the timer opens a new span in which the extra gesture cannot count yet.
    m_extraGestureTimer.start();
    setAreaActive(area, windowArea);
    emit gestureStarted();
}

void PeekFilter::updateGesture(qreal distance, qreal offset)
{
    // The old value is taken before progress changes so the notify fires only on a real change.
    const bool wasExceeded = extraGestureThresholdExceeded();
    // The offset is subtracted from the distance and the result never drops below 0. Example:
    // threshold 135, distance 100, offset 10 gives absolute 90 and progress about 0.67; distance
    // 300 gives absolute 290 and progress capped at 1.
    m_absoluteProgress = qMax<qreal>(distance - offset, 0);
    // A threshold of 0 (or less) is reached by any movement at all.
    if (m_threshold > 0)
        m_progress = qMin<qreal>(qAbs(m_absoluteProgress / m_threshold), 1);
    else
        m_progress = m_absoluteProgress > 0 ? 1 : 0;
    if (extraGestureThresholdExceeded() != wasExceeded)
        emit extraGestureThresholdExceededChanged();
    emit progressChanged();
}

void PeekFilter::finishGesture()
{
    // Triggered only when progress reached the full threshold; anything less is a cancel.
    if (m_progress >= 1)
        emit gestureTriggered();
    else
        emit gestureCanceled();
    // Checked before resetProgress, which zeroes the progress the check needs.
    if (extraGestureThresholdExceeded())
        emit extraGestureTriggered();
    resetProgress();
}

void PeekFilter::cancelGesture()
{
    // A cancelled gesture never emits extraGestureTriggered, whatever its progress.
    emit gestureCanceled();
    resetProgress();
}

void PeekFilter::resetProgress()
{
    // Active areas are cleared first, even when progress is already 0.
    setAreaActive(NoArea, NoArea);
    if (m_progress == 0)
        return;
    // Read before zeroing so the notify fires only if the property was true.
    const bool wasExceeded = extraGestureThresholdExceeded();
    m_progress = 0;
    m_absoluteProgress = 0;
    // Stopping the timer keeps a late timeout from reporting on a gesture that has ended.
    m_extraGestureTimer.stop();
    emit progressChanged();
    if (wasExceeded)
        emit extraGestureThresholdExceededChanged();
}

void PeekFilter::setAreaActive(Area area, Area windowArea)
{
    const Area oldArea = m_activeArea;
    const Area oldWindowArea = m_windowActiveArea;
    m_activeArea = area;
    // The window-level area is taken only while the filter has an attached object; otherwise it
    // keeps its old value.
    if (m_attached)
        m_windowActiveArea = windowArea;
    // Window signals go out before per-filter ones, each only for a bit that changed.
    for (const AreaSignal &entry : WindowAreaSignals) {
        if ((oldWindowArea & entry.area) != (m_windowActiveArea & entry.area))
            emit(this->*entry.signal)();
    }
    for (const AreaSignal &entry : AreaSignals) {
        if ((oldArea & entry.area) != (m_activeArea & entry.area))
            emit(this->*entry.signal)();
    }
    // activeChanged follows only a change of the filter's own area.
    if (oldArea != m_activeArea)
        emit activeChanged();
}

void PeekFilter::handleExtraGestureTimeout()
{
    // The exceeded property depends on the timer, so it can turn true with no progress change;
    // e.g. an extra threshold of 50 passed at 200 ms becomes visible at the default 400 ms
    // timeout.
    if (m_absoluteProgress > m_extraGestureThreshold)
        emit extraGestureThresholdExceededChanged();
}
