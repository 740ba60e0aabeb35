#ifndef QWAYLANDSURFACEITEM_H
#define QWAYLANDSURFACEITEM_H

#include <QPointer>
#include <QQuickItem>

class QWaylandSurface;

// A scene item standing for a client surface; surface() is null once the surface is gone.
class QWaylandSurfaceItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QWaylandSurface *surface READ surface NOTIFY surfaceChanged)

public:
    explicit QWaylandSurfaceItem(QWaylandSurface *surface, QQuickItem *parent = nullptr);
    ~QWaylandSurfaceItem() override;

    QWaylandSurface *surface() const;

signals:
    void surfaceChanged();

private:
    QPointer<QWaylandSurface> m_surface;
};

#endif
