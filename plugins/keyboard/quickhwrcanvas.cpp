/*
 * Draws handwriting ink from a single touch point. Moves that pass the distance threshold feed
 * m_tessellator, whose triangle batches collect in m_pending while arc signals report the stroke.
 * updatePaintNode swaps those batches into m_rendering and paints only them through the node's
 * shader program with blending on. Earlier ink is erased only when clear() sets m_clearPending,
 * and the node with its framebuffer is rebuilt when the item's size changes.
 */
#include "quickhwrcanvas.h"

#include "quickhwrcanvasnode.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTouchEvent>

QuickHwrCanvas::QuickHwrCanvas(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setAcceptTouchEvents(true);
    // Core vertices take the ink color at full alpha and feather vertices the same color at zero
    // alpha; setColor keeps both in step.
    m_tessellator.coreColor = QVector4D(float(m_color.redF()), float(m_color.greenF()), float(m_color.blueF()), 1.0f);
    m_tessellator.featherColor = QVector4D(float(m_color.redF()), float(m_color.greenF()), float(m_color.blueF()), 0.0f);
}

QuickHwrCanvas::~QuickHwrCanvas() = default;

void QuickHwrCanvas::setThreshold(float threshold)
{
    if (qFuzzyCompare(m_threshold, threshold))
        return;
    m_threshold = threshold;
    emit thresholdChanged();
}

void QuickHwrCanvas::setCurveDensity(float density)
{
    // Non-positive densities are ignored.
    if (qFuzzyCompare(m_tessellator.curveDensity, density) || density <= 0.0f)
        return;
    m_tessellator.curveDensity = density;
    emit curveDensityChanged();
}

void QuickHwrCanvas::setLineWidth(float width)
{
    if (qFuzzyCompare(m_tessellator.lineWidth, width))
        return;
    m_tessellator.lineWidth = width;
    emit lineWidthChanged();
}

void QuickHwrCanvas::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    m_tessellator.coreColor = QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f);
    m_tessellator.featherColor = QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), 0.0f);
    emit colorChanged();
}

void QuickHwrCanvas::setBlur(float blur)
{
    if (qFuzzyCompare(m_tessellator.blur, blur))
        return;
    m_tessellator.blur = blur;
    emit blurChanged();
}

void QuickHwrCanvas::setMask(QQuickItem *mask)
{
    if (m_mask == mask)
        return;
    m_mask = mask;
    emit maskChanged();
}

void QuickHwrCanvas::clear()
{
    m_tessellator.clearPoints();
    m_tessellator.takeBatches();
    m_pending.clear();
    m_clearPending = true;
    update();
}

void QuickHwrCanvas::touchEvent(QTouchEvent *event)
{
    const auto &points = event->touchPoints();
    if (points.isEmpty())
        return;

    switch (event->type()) {
    case QEvent::TouchBegin: {
        // Only one touch is inked at a time; a second finger's begin is accepted but otherwise
        // ignored.
        if (m_touchId != -1)
            break;
        const QTouchEvent::TouchPoint &point = points.first();
        if (m_mask) {
            const QPointF inMask = m_mask->mapFromItem(this, point.pos());
            // A touch over a child of the mask item is ignored, so it goes to items beneath, and
            // the canvas gets none of that touch's later events.
            if (m_mask->childAt(inMask.x(), inMask.y())) {
                event->ignore();
                return;
            }
        }
        m_touchId = point.id();
        handlePress(point.pos());
        break;
    }
    case QEvent::TouchUpdate:
        for (const auto &point : points) {
            if (point.id() == m_touchId) {
                handleMove(point.pos());
                break;
            }
        }
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (m_touchId != -1) {
            handleRelease();
            m_touchId = -1;
        }
        break;
    default:
        break;
    }
    event->accept();
}

void QuickHwrCanvas::handlePress(const QPointF &position)
{
    m_lastInput = QVector2D(position);
    m_tessellator.begin(m_lastInput);
    emit arcStarted(float(position.x()), float(position.y()));
}

void QuickHwrCanvas::handleMove(const QPointF &position)
{
    const QVector2D point(position);
    // The threshold is compared with the squared distance: with threshold 4, a move must go more
    // than 2 pixels from the last accepted point.
    if (!(m_threshold < (point - m_lastInput).lengthSquared()))
        return;
    // Once MaximumPoints is reached, further moves are dropped and the stroke stops growing until
    // release.
    if (m_tessellator.pointCount() >= HwrStrokeTessellator::MaximumPoints)
        return;
    m_lastInput = point;
    emit arcPointAdded(point.x(), point.y());
    m_tessellator.addPoint(point);
    m_pending += m_tessellator.takeBatches();
    update();
}

void QuickHwrCanvas::handleRelease()
{
    // A stroke whose tessellator holds no points is reported as canceled, and nothing is drawn for
    // it.
    if (m_tessellator.pointCount() == 0) {
        m_tessellator.resetEdge();
        emit arcCanceled();
        return;
    }
    // The end is laid down now, so a stroke that begins before the next frame cannot lose it.
    m_tessellator.finish();
    m_pending += m_tessellator.takeBatches();
    update();
    emit arcFinished();
}

void QuickHwrCanvas::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    // Only a size change rebuilds the framebuffer; a move keeps it.
    if (newGeometry.size() != oldGeometry.size()) {
        m_geometryChanged = true;
        update();
    }
}

QSGNode *QuickHwrCanvas::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    auto *node = static_cast<QuickHwrCanvasNode *>(oldNode);
    // Ink needs OpenGL; on any other scene graph the canvas draws nothing.
    const bool openGL = window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL
        && QOpenGLContext::currentContext();
    // Zero size or no OpenGL drops the node and any pending batches, so ink made in that state
    // never appears.
    if (width() <= 0 || height() <= 0 || !openGL) {
        delete node;
        m_pending.clear();
        return nullptr;
    }
    if (!node || m_geometryChanged) {
        delete node;
        node = new QuickHwrCanvasNode;
        node->createFbo(this);
        m_geometryChanged = false;
    }
    // Runs on the render thread while the GUI thread is blocked, so swapping hands over the
    // batches without copying, and m_pending starts empty for new input.
    m_rendering.swap(m_pending);
    m_pending.clear();
    // The framebuffer is drawn into only when there is something to clear or new ink.
    if (m_clearPending || !m_rendering.isEmpty()) {
        node->beginRender();
        paint(node);
        node->endRender();
    }
    m_rendering.clear();
    node->markDirty(QSGNode::DirtyMaterial);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(boundingRect());
    return node;
}

void QuickHwrCanvas::paint(QuickHwrCanvasNode *node)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->glDisable(GL_DEPTH_TEST);
    if (m_clearPending) {
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        m_clearPending = false;
    }

    QOpenGLShaderProgram *program = node->program();
    program->bind();
    QMatrix4x4 matrix;
    // Maps item pixels to clip space: x from 0 to width, y from 0 at the bottom to height at the
    // top.
    matrix.ortho(0, float(width()), 0, float(height()), 0, 1);
    program->setUniformValue("matrix", matrix);
    program->enableAttributeArray(0);
    program->enableAttributeArray(1);
    // Attribute 0 holds positions and attribute 1 colors; each batch is one triangle-list draw
    // call.
    for (const auto &batch : qAsConst(m_rendering)) {
        program->setAttributeArray(0, batch.vertices.constData());
        program->setAttributeArray(1, batch.colors.constData());
        gl->glDrawArrays(GL_TRIANGLES, 0, batch.vertices.size());
    }
    program->disableAttributeArray(0);
    program->disableAttributeArray(1);
    program->release();
}
