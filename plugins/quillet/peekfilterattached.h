/*
 * Declares the object that all peek filters of one window share. FilterState is a single state
 * machine for the whole window: Idle waits for a begin, PassThrough and Canceled let a sequence
 * through to the window, Capturing withholds it, and Active drives the filters. QML reads the
 * state through active and activeTouches. The other properties are defaults that the setters copy
 * into each registered PeekFilter, and those that affect geometry mark the edge rectangles stale.
 */
#ifndef PEEKFILTERATTACHED_H
#define PEEKFILTERATTACHED_H

#include <QBasicTimer>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVector>

#include <memory>
#include <vector>

class PeekFilter;
class QQuickWindow;
class QTouchEvent;

// The window-wide side of the peek gesture: installed as event filter on its window, it sees
// every touch event first, withholds a single-finger touch that begins in an enabled edge strip
// until the direction is decided (or the press delay expires), then either drives the window's
// filters through the gesture or replays the withheld events to the window, in order.
//
// When the environment variable QUILLET_COMPOSITOR_TOUCH_DEBUG is non-empty as the library is
// loaded, every mouse and touch event the window receives is logged at debug level, including
// the touch positions.
class PeekFilterAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(qreal threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)
    Q_PROPERTY(qreal boundaryWidth READ boundaryWidth WRITE setBoundaryWidth NOTIFY boundaryWidthChanged)
    Q_PROPERTY(qreal boundaryHeight READ boundaryHeight WRITE setBoundaryHeight NOTIFY boundaryHeightChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(Qt::ScreenOrientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(int pressDelay READ pressDelay WRITE setPressDelay NOTIFY pressDelayChanged)
    Q_PROPERTY(int activeTouches READ activeTouches NOTIFY activeTouchesChanged)
    Q_PROPERTY(qreal keyboardHeight READ keyboardHeight WRITE setKeyboardHeight NOTIFY keyboardHeightChanged)
    Q_PROPERTY(qreal keyboardBoundaryWidth READ keyboardBoundaryWidth WRITE setKeyboardBoundaryWidth NOTIFY keyboardBoundaryWidthChanged)
    Q_PROPERTY(qreal keyboardBoundaryHeight READ keyboardBoundaryHeight WRITE setKeyboardBoundaryHeight NOTIFY keyboardBoundaryHeightChanged)

public:
    enum FilterState {
        Idle,
        PassThrough,
        Capturing,
        Active,
        Canceled,
    };
    Q_ENUM(FilterState)

    explicit PeekFilterAttached(QQuickWindow *window);
    ~PeekFilterAttached() override;

    FilterState state() const { return m_state; }
    bool isActive() const { return m_state == Active; }

    qreal threshold() const { return m_threshold; }
    void setThreshold(qreal threshold);
    qreal boundaryWidth() const { return m_boundaryWidth; }
    void setBoundaryWidth(qreal width);
    qreal boundaryHeight() const { return m_boundaryHeight; }
    void setBoundaryHeight(qreal height);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    Qt::ScreenOrientation orientation() const { return m_orientation; }
    void setOrientation(Qt::ScreenOrientation orientation);
    int pressDelay() const { return m_pressDelay; }
    void setPressDelay(int delay);
    int activeTouches() const { return m_activeTouches; }
    qreal keyboardHeight() const { return m_keyboardHeight; }
    void setKeyboardHeight(qreal height);
    qreal keyboardBoundaryWidth() const { return m_keyboardBoundaryWidth; }
    void setKeyboardBoundaryWidth(qreal width);
    qreal keyboardBoundaryHeight() const { return m_keyboardBoundaryHeight; }
    void setKeyboardBoundaryHeight(qreal height);

    // Pixels per second below which a gesture counts as slowly started.
    qreal velocityLimit() const { return m_velocityLimit; }
    QQuickWindow *window() const { return m_window; }

    void addFilter(PeekFilter *filter);
    void removeFilter(PeekFilter *filter);

    Q_INVOKABLE void cancelGesture();

public slots:
    void invalidate();

signals:
    void activeChanged();
    void thresholdChanged();
    void boundaryWidthChanged();
    void boundaryHeightChanged();
    void enabledChanged();
    void orientationChanged();
    void pressDelayChanged();
    void activeTouchesChanged();
    void keyboardHeightChanged();
    void keyboardBoundaryWidthChanged();
    void keyboardBoundaryHeightChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private slots:
    void primaryOrientationChanged(Qt::ScreenOrientation orientation);
    void setState(FilterState state);

private:
    bool handleTouchEvent(QTouchEvent *event);
    bool handleTouchBegin(QTouchEvent *event);
    void handleTouchUpdate(QTouchEvent *event);
    void handleTouchEnd(QTouchEvent *event);
    void resetLostSequence();
    void cancelActiveFilters();
    void updateActiveFilters(qreal distance);
    void countActiveTouches(const QTouchEvent *event);
    void storeEvent(const QTouchEvent *event);
    void replayStoredEvents();
    void updateGeometry();
    void handleWindowResize();
    void logEvent(const QEvent *event) const;

    QQuickWindow *m_window;
    // Per window edge, the union of the enabled filters' strips, tested on each begin.
    QRectF m_windowEdgeRects[4];
    qreal m_boundaryWidth = 24;
    qreal m_boundaryHeight = 24;
    qreal m_dragDistance;
    qreal m_threshold = 135;
    // Distance already covered when a slow start decided the edge, or 0 after a fast one.
    qreal m_activationOffset = 0;
    qreal m_velocityLimit;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
    bool m_enabled = true;
    // True only while stored events are being sent back, so that eventFilter lets them pass.
    bool m_replaying = false;
    // Set by invalidate() and cleared by updateGeometry().
    bool m_invalid = false;
    FilterState m_state = Idle;
    // Bit mask of the edges whose strips contain the current press.
    int m_candidateEdges = 0;
    quint32 m_pressTimestamp = 0;
    // Id of the touch point followed through the sequence, or -1 when none is.
    int m_trackedPointId = -1;
    int m_activeTouches = 0;
    int m_pressDelay = 400;
    // Edge index chosen by the first decisive move, or -1 until then; it indexes Directions and
    // m_edgeFilters.
    int m_chosenEdge = -1;
    qreal m_keyboardHeight = 0;
    qreal m_keyboardBoundaryWidth = 24;
    qreal m_keyboardBoundaryHeight = 24;
    // Becomes true on the first call to either keyboard boundary setter and never reverts.
    bool m_keyboardBoundarySet = false;
    // Region over the keyboard in which presses never start a gesture.
    QRectF m_keyboardExclusionRect;
    // Unit vector pointing away from the chosen edge, zero until activation.
    QPointF m_gestureDirection;
    // Events withheld during Capturing, oldest first.
    std::vector<std::unique_ptr<QTouchEvent>> m_storedEvents;
    QVector<PeekFilter *> m_filters;
    // Filters started in the current gesture, in start order.
    QVector<PeekFilter *> m_activeFilters;
    // Per window edge, the enabled filters taking part there, rebuilt by updateGeometry.
    QVector<PeekFilter *> m_edgeFilters[4];
    // Runs only while the state is Capturing.
    QBasicTimer m_pressTimer;
};

#endif
