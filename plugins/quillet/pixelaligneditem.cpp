#include "pixelaligneditem.h"

#include <QtMath>

namespace {
const qreal Tolerance = 0.00001;
}

PixelAlignedItem::PixelAlignedItem(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void PixelAlignedItem::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    if (!m_aligning) {
        const QPointF aligned(qRound(newGeometry.x()), qRound(newGeometry.y()));
        if (qAbs(newGeometry.x() - aligned.x()) > Tolerance || qAbs(newGeometry.y() - aligned.y()) > Tolerance) {
            // The move re-enters here with the whole-number geometry, which goes on as usual;
            // the fractional one is never passed on.
            m_aligning = true;
            setPosition(aligned);
            m_aligning = false;
            return;
        }
    }
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
}
