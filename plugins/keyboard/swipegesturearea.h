/*
 * Declares the swipe item and its state. m_pressed spans a followed press until stopSwipe, and
 * m_started marks that the threshold was passed and m_direction fixed. m_gestureInProgress marks
 * that the item took the mouse grab for an allowed direction. swipeAmount and gestureInProgress
 * are read-only and change only as a swipe moves or stops.
 */
#ifndef SWIPEGESTUREAREA_H
#define SWIPEGESTUREAREA_H

#include <QPoint>
#include <QQuickItem>

// Watches the mouse events of its children for a horizontal or vertical swipe; a swipe in an
// allowed direction takes the mouse grab and is then followed through the item's own handlers.
class SwipeGestureArea : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool swipeEnabled READ swipeEnabled WRITE setSwipeEnabled NOTIFY swipeEnabledChanged)
    Q_PROPERTY(int thresholdX READ thresholdX WRITE setThresholdX NOTIFY thresholdXChanged)
    Q_PROPERTY(int thresholdY READ thresholdY WRITE setThresholdY NOTIFY thresholdYChanged)
    Q_PROPERTY(int swipeAmount READ swipeAmount NOTIFY swipeAmountChanged)
    Q_PROPERTY(bool gestureInProgress READ gestureInProgress NOTIFY gestureInProgressChanged)
    Q_PROPERTY(Direction direction READ direction NOTIFY directionChanged)
    Q_PROPERTY(int allowedDirections READ allowedDirections WRITE setAllowedDirections NOTIFY allowedDirectionsChanged)

public:
    // Each value is a single bit, so allowedDirections is an OR of them and a reversal is a
    // doubling or halving.
    enum Direction { DirectionLeft = 1, DirectionRight = 2, DirectionUp = 4, DirectionDown = 8 };
    Q_ENUM(Direction)

    explicit SwipeGestureArea(QQuickItem *parent = nullptr);

    bool swipeEnabled() const { return m_swipeEnabled; }
    void setSwipeEnabled(bool enabled);
    int thresholdX() const { return m_thresholdX; }
    void setThresholdX(int threshold);
    int thresholdY() const { return m_thresholdY; }
    void setThresholdY(int threshold);
    int swipeAmount() const { return m_swipeAmount; }
    bool gestureInProgress() const { return m_gestureInProgress; }
    // Keeps its last value after a swipe ends.
    Direction direction() const { return m_direction; }
    int allowedDirections() const { return m_allowedDirections; }
    void setAllowedDirections(int directions);

    // Ends the swipe as a release would, including giving up the grab.
    Q_INVOKABLE void cancelGesture();

signals:
    void swipeEnabledChanged();
    void thresholdXChanged();
    void thresholdYChanged();
    void swipeAmountChanged();
    void gestureInProgressChanged();
    void directionChanged();
    void allowedDirectionsChanged();

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    void continueSwipe(const QPointF &position);
    void stopSwipe();

    bool m_swipeEnabled = true;
    int m_thresholdX = 20;
    int m_thresholdY = 20;
    int m_swipeAmount = 0;
    bool m_gestureInProgress = false;
    Direction m_direction = DirectionLeft;
    // No direction is allowed by default, so no swipe takes the grab until this is set.
    int m_allowedDirections = 0;
    bool m_pressed = false;
    bool m_started = false;
    // The press point, which is moved to where the threshold was passed.
    QPoint m_origin;
};

#endif
