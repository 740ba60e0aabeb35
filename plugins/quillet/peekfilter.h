/*
 * Declares the peek filter and its QML surface: read-only progress and active-area properties,
 * edge enables, margins, and values the filter may take from its window's attached object. QML
 * writes go through setters that mark a value explicit, and the flags in m_explicit then keep
 * inherit calls and default margins from overwriting it; reset calls clear them again. Area values
 * are bits combined into Areas, while AreaIndex numbers the four per-edge arrays and the signal
 * tables in the source file. The attached object is held by QPointer and set while the filter sits
 * in a window.
 */
#ifndef PEEKFILTER_H
#define PEEKFILTER_H

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml>

class PeekFilterAttached;

// One edge-swipe ("peek") gesture recogniser inside a window. The item's own geometry plays no
// part: gestures start in strips along the window's enabled edges. The window's attached object
// (PeekFilterAttached) watches the touch events and drives every filter of the window.
class PeekFilter : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qreal absoluteProgress READ absoluteProgress NOTIFY progressChanged)
    Q_PROPERTY(qreal threshold READ threshold WRITE setThresholdFromQml NOTIFY thresholdChanged)
    Q_PROPERTY(qreal boundaryWidth READ boundaryWidth WRITE setBoundaryWidthFromQml NOTIFY boundaryWidthChanged)
    Q_PROPERTY(qreal boundaryHeight READ boundaryHeight WRITE setBoundaryHeightFromQml NOTIFY boundaryHeightChanged)
    Q_PROPERTY(qreal extraGestureThreshold READ extraGestureThreshold WRITE setExtraGestureThreshold NOTIFY extraGestureThresholdChanged)
    Q_PROPERTY(int extraGestureDuration READ extraGestureDuration WRITE setExtraGestureDuration NOTIFY extraGestureDurationChanged)
    Q_PROPERTY(bool extraGestureThresholdExceeded READ extraGestureThresholdExceeded NOTIFY extraGestureThresholdExceededChanged)
    Q_PROPERTY(bool leftEnabled READ leftEnabled WRITE setLeftEnabled NOTIFY leftEnabledChanged)
    Q_PROPERTY(bool rightEnabled READ rightEnabled WRITE setRightEnabled NOTIFY rightEnabledChanged)
    Q_PROPERTY(bool topEnabled READ topEnabled WRITE setTopEnabled NOTIFY topEnabledChanged)
    Q_PROPERTY(bool bottomEnabled READ bottomEnabled WRITE setBottomEnabled NOTIFY bottomEnabledChanged)
    Q_PROPERTY(qreal leftAcceptMargin READ leftAcceptMargin WRITE setLeftAcceptMargin RESET resetLeftAcceptMargin NOTIFY leftAcceptMarginChanged)
    Q_PROPERTY(qreal rightAcceptMargin READ rightAcceptMargin WRITE setRightAcceptMargin RESET resetRightAcceptMargin NOTIFY rightAcceptMarginChanged)
    Q_PROPERTY(qreal topAcceptMargin READ topAcceptMargin WRITE setTopAcceptMargin RESET resetTopAcceptMargin NOTIFY topAcceptMarginChanged)
    Q_PROPERTY(qreal bottomAcceptMargin READ bottomAcceptMargin WRITE setBottomAcceptMargin RESET resetBottomAcceptMargin NOTIFY bottomAcceptMarginChanged)
    Q_PROPERTY(qreal leftRejectMargin READ leftRejectMargin WRITE setLeftRejectMargin NOTIFY leftRejectMarginChanged)
    Q_PROPERTY(qreal rightRejectMargin READ rightRejectMargin WRITE setRightRejectMargin NOTIFY rightRejectMarginChanged)
    Q_PROPERTY(qreal topRejectMargin READ topRejectMargin WRITE setTopRejectMargin NOTIFY topRejectMarginChanged)
    Q_PROPERTY(qreal bottomRejectMargin READ bottomRejectMargin WRITE setBottomRejectMargin NOTIFY bottomRejectMarginChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(bool leftActive READ leftActive NOTIFY leftActiveChanged)
    Q_PROPERTY(bool rightActive READ rightActive NOTIFY rightActiveChanged)
    Q_PROPERTY(bool topActive READ topActive NOTIFY topActiveChanged)
    Q_PROPERTY(bool bottomActive READ bottomActive NOTIFY bottomActiveChanged)
    Q_PROPERTY(bool windowLeftActive READ windowLeftActive NOTIFY windowLeftActiveChanged)
    Q_PROPERTY(bool windowRightActive READ windowRightActive NOTIFY windowRightActiveChanged)
    Q_PROPERTY(bool windowTopActive READ windowTopActive NOTIFY windowTopActiveChanged)
    Q_PROPERTY(bool windowBottomActive READ windowBottomActive NOTIFY windowBottomActiveChanged)
    Q_PROPERTY(Qt::ScreenOrientation orientation READ orientation WRITE setOrientationFromQml RESET resetOrientation NOTIFY orientationChanged)

public:
    // Single bits so several edges can be enabled at once in Areas and active areas can be
    // compared bit by bit.
    enum Area {
        NoArea = 0,
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8,
    };
    Q_ENUM(Area)
    Q_DECLARE_FLAGS(Areas, Area)
    Q_FLAG(Areas)

    enum AreaIndex {
        // Array indexes for the per-edge members; m_explicit slots 0 to 3 use the same numbering.
        LeftIndex = 0,
        TopIndex = 1,
        RightIndex = 2,
        BottomIndex = 3,
    };
    Q_ENUM(AreaIndex)

    explicit PeekFilter(QQuickItem *parent = nullptr);
    ~PeekFilter() override;

    // QML calls this when a window's attached PeekFilter properties are first needed; joinWindow
    // also reaches it by asking for creation.
    static PeekFilterAttached *qmlAttachedProperties(QObject *object);

    // Between 0 and 1: absolute progress divided by the threshold, capped at 1.
    qreal progress() const { return m_progress; }
    // Distance past the gesture's offset, never negative.
    qreal absoluteProgress() const { return m_absoluteProgress; }

    qreal threshold() const { return m_threshold; }
    // isExplicit true pins the value against inheritThreshold; QML writes pass true.
    void setThreshold(qreal threshold, bool isExplicit);
    // Drops the pin and takes the attached object's value, if there is one.
    void resetThreshold();
    qreal boundaryWidth() const { return m_boundaryWidth; }
    void setBoundaryWidth(qreal width, bool isExplicit);
    void resetBoundaryWidth();
    qreal boundaryHeight() const { return m_boundaryHeight; }
    void setBoundaryHeight(qreal height, bool isExplicit);
    void resetBoundaryHeight();
    Qt::ScreenOrientation orientation() const { return m_orientation; }
    void setOrientation(Qt::ScreenOrientation orientation, bool isExplicit);
    void resetOrientation();

    // The attached object's defaults: applied unless QML set the value on this filter.
    void inheritThreshold(qreal threshold);
    void inheritBoundaryWidth(qreal width);
    void inheritBoundaryHeight(qreal height);
    void inheritOrientation(Qt::ScreenOrientation orientation);

    // Absolute progress the extra gesture must pass; 0 by default.
    qreal extraGestureThreshold() const { return m_extraGestureThreshold; }
    void setExtraGestureThreshold(qreal threshold);
    // Backed by the timer interval, 400 ms by default.
    int extraGestureDuration() const;
    void setExtraGestureDuration(int duration);
    bool extraGestureThresholdExceeded() const;

    // Empty by default, so no edge starts gestures until QML enables one.
    Areas enabledAreas() const { return m_enabledAreas; }
    void setAreaEnabled(Area area, bool enabled);
    bool leftEnabled() const { return m_enabledAreas.testFlag(Left); }
    void setLeftEnabled(bool enabled) { setAreaEnabled(Left, enabled); }
    bool rightEnabled() const { return m_enabledAreas.testFlag(Right); }
    void setRightEnabled(bool enabled) { setAreaEnabled(Right, enabled); }
    bool topEnabled() const { return m_enabledAreas.testFlag(Top); }
    void setTopEnabled(bool enabled) { setAreaEnabled(Top, enabled); }
    bool bottomEnabled() const { return m_enabledAreas.testFlag(Bottom); }
    void setBottomEnabled(bool enabled) { setAreaEnabled(Bottom, enabled); }

    // index is an AreaIndex.
    qreal acceptMargin(int index) const { return m_acceptMargins[index]; }
    void setAcceptMargin(int index, qreal margin, bool isExplicit);
    void resetAcceptMargin(int index);
    qreal leftAcceptMargin() const { return m_acceptMargins[LeftIndex]; }
    // QML writes are explicit, so applyDefaultAcceptMargins leaves this margin alone afterwards.
    void setLeftAcceptMargin(qreal margin) { setAcceptMargin(LeftIndex, margin, true); }
    // Back to the window-length default, or only unpinned when there is no window yet.
    void resetLeftAcceptMargin() { resetAcceptMargin(LeftIndex); }
    qreal rightAcceptMargin() const { return m_acceptMargins[RightIndex]; }
    void setRightAcceptMargin(qreal margin) { setAcceptMargin(RightIndex, margin, true); }
    void resetRightAcceptMargin() { resetAcceptMargin(RightIndex); }
    qreal topAcceptMargin() const { return m_acceptMargins[TopIndex]; }
    void setTopAcceptMargin(qreal margin) { setAcceptMargin(TopIndex, margin, true); }
    void resetTopAcceptMargin() { resetAcceptMargin(TopIndex); }
    qreal bottomAcceptMargin() const { return m_acceptMargins[BottomIndex]; }
    void setBottomAcceptMargin(qreal margin) { setAcceptMargin(BottomIndex, margin, true); }
    void resetBottomAcceptMargin() { resetAcceptMargin(BottomIndex); }

    // Reject margins are plain values: no inheritance, no default, no reset.
    qreal rejectMargin(int index) const { return m_rejectMargins[index]; }
    void setRejectMargin(int index, qreal margin);
    qreal leftRejectMargin() const { return m_rejectMargins[LeftIndex]; }
    void setLeftRejectMargin(qreal margin) { setRejectMargin(LeftIndex, margin); }
    qreal rightRejectMargin() const { return m_rejectMargins[RightIndex]; }
    void setRightRejectMargin(qreal margin) { setRejectMargin(RightIndex, margin); }
    qreal topRejectMargin() const { return m_rejectMargins[TopIndex]; }
    void setTopRejectMargin(qreal margin) { setRejectMargin(TopIndex, margin); }
    qreal bottomRejectMargin() const { return m_rejectMargins[BottomIndex]; }
    void setBottomRejectMargin(qreal margin) { setRejectMargin(BottomIndex, margin); }

    bool isActive() const { return m_activeArea != NoArea; }
    // Equality rather than a bit test, so these hold only for a single-area value.
    bool leftActive() const { return m_activeArea == Left; }
    bool rightActive() const { return m_activeArea == Right; }
    bool topActive() const { return m_activeArea == Top; }
    bool bottomActive() const { return m_activeArea == Bottom; }
    // Read m_windowActiveArea, which changes only while the filter is attached.
    bool windowLeftActive() const { return m_windowActiveArea == Left; }
    bool windowRightActive() const { return m_windowActiveArea == Right; }
    bool windowTopActive() const { return m_windowActiveArea == Top; }
    bool windowBottomActive() const { return m_windowActiveArea == Bottom; }

    // Quarter turns between the filter's orientation and the primary screen's.
    int rotation() const { return m_rotation; }
    // Reads the primary screen each time; no screen counts as 0 turns.
    void updateRotation();
    // The accept span of this filter along window edge `edge` (rectangle 0 or 1), window coordinates.
    QRectF edgeRect(int edge, int which) const { return m_edgeRects[edge][which]; }
    // Stores both rects; nothing in this class uses them beyond edgeRect.
    void setEdgeRects(int edge, const QRectF &first, const QRectF &second);
    // Applies the window-length default to every accept margin not set explicitly.
    void applyDefaultAcceptMargins();

    // Call order per gesture: startGesture, any number of updateGesture, then finishGesture or
    // cancelGesture, both of which clear the active areas and zero the progress.
    void startGesture(Area area, Area windowArea);
    // offset is the distance at which progress starts.
    void updateGesture(qreal distance, qreal offset);
    void finishGesture();
    void cancelGesture();
    // windowArea is ignored while no attached object is set.
    void setAreaActive(Area area, Area windowArea);

signals:
    // Shared notify of progress and absoluteProgress.
    void progressChanged();
    void thresholdChanged();
    void boundaryWidthChanged();
    void boundaryHeightChanged();
    void extraGestureThresholdChanged();
    void extraGestureDurationChanged();
    // Fires on a change of the exceeded value, from a progress update, a reset or the timer's
    // timeout.
    void extraGestureThresholdExceededChanged();
    void leftEnabledChanged();
    void rightEnabledChanged();
    void topEnabledChanged();
    void bottomEnabledChanged();
    void leftAcceptMarginChanged();
    void rightAcceptMarginChanged();
    void topAcceptMarginChanged();
    void bottomAcceptMarginChanged();
    void leftRejectMarginChanged();
    void rightRejectMarginChanged();
    void topRejectMarginChanged();
    void bottomRejectMarginChanged();
    void activeChanged();
    void leftActiveChanged();
    void rightActiveChanged();
    void topActiveChanged();
    void bottomActiveChanged();
    void windowLeftActiveChanged();
    void windowRightActiveChanged();
    void windowTopActiveChanged();
    void windowBottomActiveChanged();
    void orientationChanged();
    void activeAreaChanged();
    void gestureStarted();
    // Every finishGesture emits gestureTriggered or gestureCanceled; cancelGesture emits only the
    // latter.
    void gestureTriggered();
    void gestureCanceled();
    void extraGestureTriggered();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Start at 4 because m_explicit slots 0 to 3 belong to the accept margins by AreaIndex.
    enum ExplicitFlag {
        ExplicitBoundaryWidth = 4,
        ExplicitBoundaryHeight = 5,
        ExplicitThreshold = 6,
        ExplicitOrientation = 7,
    };

    // Property setters for QML: every write pins the value.
    void setThresholdFromQml(qreal threshold) { setThreshold(threshold, true); }
    void setBoundaryWidthFromQml(qreal width) { setBoundaryWidth(width, true); }
    void setBoundaryHeightFromQml(qreal height) { setBoundaryHeight(height, true); }
    void setOrientationFromQml(Qt::ScreenOrientation orientation) { setOrientation(orientation, true); }

    // Used by the constructor, itemChange and the destructor; joining also applies inherited
    // values and margin defaults.
    void joinWindow(QQuickWindow *window);
    void leaveWindow();
    // Does nothing without an attached object.
    void invalidateAttached();
    // A whole window width or height, chosen by index and rotation.
    qreal defaultAcceptMargin(int index) const;
    void resetProgress();
    // Slot of the single-shot timer.
    void handleExtraGestureTimeout();

    // Becomes null by itself if the attached object is destroyed, so every use checks it.
    QPointer<PeekFilterAttached> m_attached;
    // Area of this filter's running gesture, NoArea when idle.
    Area m_activeArea = NoArea;
    Area m_windowActiveArea = NoArea;
    Areas m_enabledAreas;
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
    // Always in 0..3, set by updateRotation.
    int m_rotation = 0;
    // Indexed [edge][which].
    QRectF m_edgeRects[4][2];
    qreal m_rejectMargins[4] = { 0, 0, 0, 0 };
    qreal m_acceptMargins[4] = { 0, 0, 0, 0 };
    qreal m_progress = 0;
    qreal m_absoluteProgress = 0;
    // Defaults used until inherited or set: 24 for both boundary sizes, 135 for the threshold.
    qreal m_boundaryWidth = 24;
    qreal m_boundaryHeight = 24;
    qreal m_threshold = 135;
    qreal m_extraGestureThreshold = 0;
    // Slots 0 to 3 are accept margins by AreaIndex, 4 to 7 the ExplicitFlag values.
    bool m_explicit[8] = { false, false, false, false, false, false, false, false };
    // Single shot, started at each gesture start and stopped on reset.
    QTimer m_extraGestureTimer;
};

// Lets Area values be combined with | into Areas.
Q_DECLARE_OPERATORS_FOR_FLAGS(PeekFilter::Areas)
QML_DECLARE_TYPEINFO(PeekFilter, QML_HAS_ATTACHED_PROPERTIES)

#endif
