#ifndef MULTIPOINTTOUCHDRAG_H
#define MULTIPOINTTOUCHDRAG_H

#include <QPointer>
#include <QQuickItem>

class QQuickWindow;
class QTouchDevice;
class QTouchEvent;

// Recognises a drag made with exactly `fingers` fingers anywhere in the item's window and
// reports its progress in `delta`, a fraction of the window's height (portrait) or width
// (landscape). Once recognised, the window's other touch handlers get a touch cancel and the
// drag's events are consumed.
class MultiPointTouchDrag : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int fingers READ fingers WRITE setFingers NOTIFY fingersChanged)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection NOTIFY directionChanged)
    Q_PROPERTY(Qt::ScreenOrientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(float delta READ delta NOTIFY deltaChanged)
    Q_PROPERTY(bool deltaIncreasing READ deltaIncreasing NOTIFY deltaChanged)

public:
    enum Direction {
        Vertical = 0,
        Horizontal = 1
    };
    Q_ENUM(Direction)

    enum State {
        Idle = 0,
        Rejected = 1,
        Tracking = 2,
        Active = 3
    };

    explicit MultiPointTouchDrag(QQuickItem *parent = nullptr);
    ~MultiPointTouchDrag() override;

    int fingers() const;
    void setFingers(int fingers);
    Direction direction() const;
    void setDirection(Direction direction);
    Qt::ScreenOrientation orientation() const;
    void setOrientation(Qt::ScreenOrientation orientation);
    bool active() const;
    float delta() const;
    bool deltaIncreasing() const;

    State state() const;
    float threshold() const;

signals:
    void fingersChanged();
    void directionChanged();
    void orientationChanged();
    void activeChanged();
    void deltaChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updateFiltering();
    void stopFiltering();
    void setState(State state);
    void resetDelta();
    bool touchBegin(QTouchEvent *event);
    bool touchUpdate(QTouchEvent *event);
    bool touchEnd();
    float stepAlongDrag(const QPointF &step) const;

    int m_fingers = 3;
    Direction m_direction = Vertical; // until QML sets one
    Qt::ScreenOrientation m_orientation = Qt::PortraitOrientation;
    float m_delta = 0;
    bool m_deltaIncreasing = false;
    State m_state = Idle;
    QPointer<QQuickWindow> m_window;
    QTouchDevice *m_device = nullptr; // of the sequence being recognised
    bool m_filtering = false;
    bool m_sendingCancel = false;
    const float m_threshold;
};

#endif
