#ifndef HWRSTROKETESSELLATOR_H
#define HWRSTROKETESSELLATOR_H

#include <QVector2D>
#include <QVector4D>
#include <QVector>

#include <array>

// Turns the points of a handwriting stroke into coloured triangles: a smoothed line with an
// opaque core and feathered sides, or a dot for a tap. Pure geometry: the canvas hands the
// batches it produces to OpenGL.
class HwrStrokeTessellator
{
public:
    // One draw call's triangles: three vertices each, with a colour per vertex.
    struct Batch {
        QVector<QVector2D> vertices;
        QVector<QVector4D> colors;
    };

    static constexpr int MaximumPoints = 1000;
    static constexpr int BufferSize = 2500;
    // A join takes 18 vertices; above this count another one does not fit.
    static constexpr int BufferLimit = 2481;

    float curveDensity = 1.5f;
    float lineWidth = 7.0f;
    float blur = 2.0f;
    QVector4D coreColor{1, 1, 1, 1};
    QVector4D featherColor{1, 1, 1, 0};

    // Starts a stroke at `point`.
    void begin(const QVector2D &point);
    // Adds a point and lays down every segment that can now be drawn; false when the stroke is full.
    bool addPoint(const QVector2D &point);
    // Draws the stroke's end (or a dot for a single point) and ends it.
    void finish();
    // Forgets the stroke's points, as a clear of the canvas does; a stroke going on continues
    // from its next point.
    void clearPoints();
    // Forgets the edge of an interrupted stroke.
    void resetEdge() { m_edgeStarted = false; }

    int pointCount() const { return m_points.size(); }
    // The batches produced since the last call.
    QVector<Batch> takeBatches();

private:
    struct Edge {
        QVector2D a, c, ab, cb;
    };

    Edge edgeAt(const QVector2D &point, const QVector2D &normal, float halfWidth) const;
    void drawQuadricSegment();
    void drawLastSegment();
    void drawDot();
    void emitJoin(const Edge &from, const Edge &to);
    void emitVertex(const QVector2D &position, const QVector4D &color);
    void emitDisc(const QVector2D &center, float radius, const QVector4D &color);
    void draw();

    QVector<QVector2D> m_points;
    int m_consumed = 0;
    bool m_edgeStarted = false;
    Edge m_previous;
    QVector2D m_lastDrawn;
    int m_vertexCount = 0;
    std::array<QVector2D, BufferSize> m_vertices;
    std::array<QVector4D, BufferSize> m_colors;
    QVector<Batch> m_batches;
};

#endif
