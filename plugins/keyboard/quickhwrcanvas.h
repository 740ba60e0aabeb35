/*
 * Declares a QQuickItem for handwriting ink that follows a single touch point, reports each stroke
 * through the arc signals and draws it through a scene-graph node. The stroke's shape settings
 * (curve density, line width and blur) live in the tessellator, while threshold, color and mask
 * are kept on the item. Triangle batches made on the GUI thread gather in m_pending and are moved
 * to m_rendering for painting.
 */
#ifndef QUICKHWRCANVAS_H
#define QUICKHWRCANVAS_H

#include "hwrstroketessellator.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>

// The ink surface of handwriting input: follows one finger, reports the stroke's points and
// draws it into an offscreen framebuffer that keeps the ink until cleared.
class QuickHwrCanvas : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(float threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)
    Q_PROPERTY(float curveDensity READ curveDensity WRITE setCurveDensity NOTIFY curveDensityChanged)
    Q_PROPERTY(float lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(float blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(QQuickItem *mask READ mask WRITE setMask NOTIFY maskChanged)

public:
    explicit QuickHwrCanvas(QQuickItem *parent = nullptr);
    ~QuickHwrCanvas() override;

    float threshold() const { return m_threshold; }
    void setThreshold(float threshold);
    // Read from the tessellator, which holds this setting, as it does line width and blur; the
    // item keeps no copy.
    float curveDensity() const { return m_tessellator.curveDensity; }
    void setCurveDensity(float density);
    float lineWidth() const { return m_tessellator.lineWidth; }
    void setLineWidth(float width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    float blur() const { return m_tessellator.blur; }
    void setBlur(float blur);
    // Held by QPointer, so this returns null once the mask item is destroyed.
    QQuickItem *mask() const { return m_mask; }
    void setMask(QQuickItem *mask);

    Q_INVOKABLE void clear();

signals:
    void curveDensityChanged();
    void thresholdChanged();
    void colorChanged();
    void lineWidthChanged();
    void blurChanged();
    void maskChanged();
    void arcStarted(float x, float y);
    void arcPointAdded(float x, float y);
    void arcFinished();
    void arcCanceled();

protected:
    void touchEvent(QTouchEvent *event) override;
    // Called by the scene graph on the render thread, with the GUI thread blocked.
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void handlePress(const QPointF &position);
    void handleMove(const QPointF &position);
    void handleRelease();
    void paint(class QuickHwrCanvasNode *node);

    float m_threshold = 16.0f;
    QColor m_color = QColor(QStringLiteral("white"));
    QPointer<QQuickItem> m_mask;
    // Starts at -1, before any touch point is taken.
    int m_touchId = -1;
    QVector2D m_lastInput;
    HwrStrokeTessellator m_tessellator;
    // Triangles made on the GUI thread and not yet drawn; handed over while the GUI thread waits.
    QVector<HwrStrokeTessellator::Batch> m_pending;
    QVector<HwrStrokeTessellator::Batch> m_rendering;
    // Both start true, so the first paint finds a clear pending and a changed geometry.
    bool m_clearPending = true;
    bool m_geometryChanged = true;
};

#endif
