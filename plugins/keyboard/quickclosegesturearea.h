#ifndef QUICKCLOSEGESTUREAREA_H
#define QUICKCLOSEGESTUREAREA_H

#include <QElapsedTimer>
#include <QQuickItem>

// Watches the mouse events of its children, without taking them, for a quick downward flick.
class QuickCloseGestureArea : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)

public:
    explicit QuickCloseGestureArea(QQuickItem *parent = nullptr);

    int threshold() const { return m_threshold; }
    void setThreshold(int threshold);

    // A flick must pass the threshold within this many milliseconds of the press.
    static constexpr int MaximumDuration = 800;

signals:
    void thresholdChanged();
    void triggered();

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;

private:
    int m_threshold = 0;
    bool m_pressed = false;
    int m_pressY = 0;
    QElapsedTimer m_timer;
};

#endif
