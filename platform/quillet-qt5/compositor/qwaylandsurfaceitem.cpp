/*
 * Wraps a surface pointer in a scene item. The guarded pointer turns null when the surface is
 * destroyed, and surfaceChanged is emitted at that moment.
 */
#include "qwaylandsurfaceitem.h"

#include "qwaylandsurface.h"

QWaylandSurfaceItem::QWaylandSurfaceItem(QWaylandSurface *surface, QQuickItem *parent)
    : QQuickItem(parent)
    , m_surface(surface)
{
    if (surface)
        connect(surface, &QObject::destroyed, this, &QWaylandSurfaceItem::surfaceChanged);
}

QWaylandSurfaceItem::~QWaylandSurfaceItem() = default;

QWaylandSurface *QWaylandSurfaceItem::surface() const
{
    return m_surface;
}
