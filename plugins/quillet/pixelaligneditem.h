#ifndef PIXELALIGNEDITEM_H
#define PIXELALIGNEDITEM_H

#include <QQuickItem>

// An item that keeps its position on whole numbers: a fractional position is rounded (halves
// up) before anyone sees it. Width and height are left alone.
class PixelAlignedItem : public QQuickItem
{
    Q_OBJECT

public:
    explicit PixelAlignedItem(QQuickItem *parent = nullptr);

protected:
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    bool m_aligning = false;
};

#endif
