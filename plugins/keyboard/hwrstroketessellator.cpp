/*
 * Tessellates a stroke in stages. addPoint() collects points and, whenever three are unconsumed,
 * draws a quadratic piece through them; finish() adds a straight last piece or a dot. Triangles
 * fill fixed arrays through emitVertex(), draw() copies them into a Batch that stays queued until
 * takeBatches(), and m_previous carries the last edge over so that pieces join.
 */
#include "hwrstroketessellator.h"

#include <QDebug>

#include <cmath>

namespace {

QVector2D normalOf(const QVector2D &direction)
{
    return QVector2D(-direction.y(), direction.x());
}

} // namespace

void HwrStrokeTessellator::begin(const QVector2D &point)
{
    m_points.clear();
    m_consumed = 0;
    m_points.append(point);
}

bool HwrStrokeTessellator::addPoint(const QVector2D &point)
{
    if (m_points.size() >= MaximumPoints)
        return false;
    m_points.append(point);
    // Each window of three points starting at m_consumed draws one piece. After begin(), the
    // second point draws nothing and the third draws the first piece.
    while (m_points.size() - m_consumed > 2) {
        drawQuadricSegment();
        ++m_consumed;
    }
    return true;
}

void HwrStrokeTessellator::finish()
{
    if (m_points.size() <= 1)
        drawDot();
    else
        drawLastSegment();
    // The next stroke then starts a fresh edge instead of joining this one's.
    m_edgeStarted = false;
}

void HwrStrokeTessellator::clearPoints()
{
    // m_edgeStarted and m_previous are kept, so the next joins still attach to the last edge.
    m_points.clear();
    m_consumed = 0;
}

QVector<HwrStrokeTessellator::Batch> HwrStrokeTessellator::takeBatches()
{
    QVector<Batch> batches;
    batches.swap(m_batches);
    return batches;
}

HwrStrokeTessellator::Edge HwrStrokeTessellator::edgeAt(const QVector2D &point, const QVector2D &normal,
                                                        float halfWidth) const
{
    Edge edge;
    // a and c lie halfWidth to either side of the point, and ab and cb lie blur further out: at
    // 3.5 and 5.5 with the defaults.
    edge.a = point + halfWidth * normal;
    edge.c = point - halfWidth * normal;
    edge.ab = edge.a + blur * normal;
    edge.cb = edge.c - blur * normal;
    return edge;
}

void HwrStrokeTessellator::drawQuadricSegment()
{
    const QVector2D p0 = m_points.at(m_consumed);
    const QVector2D p1 = m_points.at(m_consumed + 1);
    const QVector2D p2 = m_points.at(m_consumed + 2);
    if (p2 == p0)
        return;

    // The Manhattan distance from the first point to the last sets the step count: 6 units give
    // ceil(6 / 1.5) = 4 steps of 0.25.
    const float length = std::abs(p2.x() - p0.x()) + std::abs(p2.y() - p0.y());
    const int steps = qMax(2, int(std::ceil(length / curveDensity)));
    m_lastDrawn = p0;
    m_vertexCount = 0;

    const float step = 1.0f / float(steps);
    float o = step;
    // Only the first half of the curve is drawn, up to just under t = 0.5. With 4 steps only t =
    // 0.25 is drawn; with 2 or 3 steps nothing is.
    for (int k = 1; k < steps / 2; ++k) {
        const float r = 1.0f - o;
        const QVector2D b = r * r * p0 + 2.0f * r * o * p1 + o * o * p2;
        QVector2D d = b - m_lastDrawn;
        if (d.isNull())
            continue;
        d.normalize();
        const QVector2D normal = normalOf(d);
        if (!m_edgeStarted) {
            // A stroke's first edge has half-width 1, so its first join widens from there to the
            // full line width.
            m_previous = edgeAt(m_lastDrawn, normal, 1.0f);
            m_edgeStarted = true;
        }
        if (m_vertexCount > BufferLimit) {
            qWarning() << "HwrCanvas: vertex buffer size exceeded!";
            break;
        }
        const Edge next = edgeAt(b, normal, lineWidth / 2.0f);
        emitJoin(m_previous, next);
        m_previous = next;
        m_lastDrawn = b;
        o += step;
    }

    // The middle point moves to where drawing stopped, so the next window's curve starts from
    // there.
    m_points[m_consumed + 1] = m_lastDrawn;
    if (m_vertexCount > 0)
        draw();
}

void HwrStrokeTessellator::drawLastSegment()
{
    // With only two points no curve was drawn, so the line starts at the first point.
    if (m_points.size() == 2)
        m_lastDrawn = m_points.first();
    const QVector2D end = m_points.last();
    if (end == m_lastDrawn)
        return;
    const QVector2D normal = normalOf((end - m_lastDrawn).normalized());
    const float halfWidth = lineWidth / 2.0f;
    if (m_points.size() == 2 || !m_edgeStarted)
        m_previous = edgeAt(m_lastDrawn, normal, halfWidth);
    m_vertexCount = 0;
    emitJoin(m_previous, edgeAt(end, normal, halfWidth));
    draw();
}

void HwrStrokeTessellator::drawDot()
{
    if (m_points.isEmpty())
        return;
    m_vertexCount = 0;
    const QVector2D center = m_points.first();
    QVector4D halfCore = coreColor;
    halfCore.setW(0.5f);
    QVector4D core = coreColor;
    core.setW(1.0f);
    // Draws an outer half-transparent disc, radius 5.6 with the defaults, then an opaque one at
    // 90% of that radius, 5.04.
    emitDisc(center, 0.8f * lineWidth, halfCore);
    emitDisc(center, 0.9f * 0.8f * lineWidth, core);
    draw();
}

void HwrStrokeTessellator::emitDisc(const QVector2D &center, float radius, const QVector4D &color)
{
    const QVector2D first = center + QVector2D(radius, 0.0f);
    QVector2D previous = first;
    float angle = 0.0f;
    // 62 steps of 0.1 radians reach 6.2 radians, and the triangle after the loop closes the circle
    // back to the first point, giving 63 triangles in all.
    for (int i = 0; i < 62; ++i) {
        angle += 0.1f;
        const QVector2D next = center + QVector2D(float(radius * std::cos(double(angle))),
                                                  float(radius * std::sin(double(angle))));
        emitVertex(center, color);
        emitVertex(previous, color);
        emitVertex(next, color);
        previous = next;
    }
    emitVertex(center, color);
    emitVertex(previous, color);
    emitVertex(first, color);
}

void HwrStrokeTessellator::emitJoin(const Edge &from, const Edge &to)
{
    // Two triangles fill the core between a and c, and four more fade from each side of the core
    // out to its blur edge: 18 vertices in all.
    emitVertex(from.a, coreColor);
    emitVertex(to.a, coreColor);
    emitVertex(to.c, coreColor);
    emitVertex(from.a, coreColor);
    emitVertex(to.c, coreColor);
    emitVertex(from.c, coreColor);

    emitVertex(from.c, coreColor);
    emitVertex(to.cb, featherColor);
    emitVertex(to.c, coreColor);
    emitVertex(from.c, coreColor);
    emitVertex(from.cb, featherColor);
    emitVertex(to.cb, featherColor);

    emitVertex(from.a, coreColor);
    emitVertex(to.ab, featherColor);
    emitVertex(to.a, coreColor);
    emitVertex(from.a, coreColor);
    emitVertex(from.ab, featherColor);
    emitVertex(to.ab, featherColor);
}

void HwrStrokeTessellator::emitVertex(const QVector2D &position, const QVector4D &color)
{
    if (m_vertexCount >= BufferSize)
        return;
    m_vertices[size_t(m_vertexCount)] = position;
    m_colors[size_t(m_vertexCount)] = color;
    ++m_vertexCount;
}

void HwrStrokeTessellator::draw()
{
    Batch batch;
    batch.vertices.reserve(m_vertexCount);
    batch.colors.reserve(m_vertexCount);
    for (int i = 0; i < m_vertexCount; ++i) {
        batch.vertices.append(m_vertices[size_t(i)]);
        batch.colors.append(m_colors[size_t(i)]);
    }
    m_batches.append(batch);
    m_vertexCount = 0;
}
