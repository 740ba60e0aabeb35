/*
 * Tests a stroke tessellator that turns pen points into batches of triangles, where each vertex
 * has a position and a color. Each case calls begin() with the first point, then addPoint() for
 * each later point. It then calls finish() to close the stroke. takeBatches() hands over whatever
 * triangles are pending, so an empty result means nothing has been drawn yet. The cases check
 * exact vertex positions and alpha values for a straight stroke, a tap, a curve whose drawing lags
 * behind the input, a stroke that returns to its start, a vertex buffer overflow, and the point
 * limit.
 */
#include "hwrstroketessellator.h"

#include <QtTest>

namespace {

// Uses a small distance tolerance because the vertices are computed in floats, for example step
// positions such as 20/14.
bool near(const QVector2D &a, const QVector2D &b)
{
    return (a - b).length() < 0.001f;
}

} // namespace

class TestHwrStrokeTessellator : public QObject
{
    Q_OBJECT

private slots:
    void straightStroke();
    void tapDrawsDot();
    void curveDrawsFirstHalf();
    void closedSegmentDrawsNothing();
    void vertexBufferOverflow();
    void pointLimit();
};

void TestHwrStrokeTessellator::straightStroke()
{
    HwrStrokeTessellator tessellator;
    tessellator.begin({10, 10});
    tessellator.addPoint({30, 10});
    // A single segment is held back until finish(), so drawing it earlier would make this check
    // fail.
    QVERIFY(tessellator.takeBatches().isEmpty());
    tessellator.finish();

    const auto batches = tessellator.takeBatches();
    QCOMPARE(batches.size(), 1);
    const auto &v = batches.first().vertices;
    const auto &c = batches.first().colors;
    // The 18 vertices form six triangles: two for the core quad and two for the feather quad on
    // each side.
    QCOMPARE(v.size(), 18);
    QCOMPARE(c.size(), 18);
    // Full-width core (7) from end to end, feathered 2 pixels on each side.
    const QVector2D a1(10, 13.5f), c1(10, 6.5f), ab1(10, 15.5f), cb1(10, 4.5f);
    const QVector2D a2(30, 13.5f), c2(30, 6.5f), ab2(30, 15.5f), cb2(30, 4.5f);
    // The first six entries are the core quad (a1 a2 c2, a1 c2 c1), the next six are the lower
    // feather that ends at y 4.5, and the last six are the upper feather that ends at y 15.5.
    const QVector<QVector2D> expected{a1, a2, c2, a1, c2, c1, c1, cb2, c2, c1, cb1, cb2, a1, ab2, a2, a1, ab1, ab2};
    for (int i = 0; i < 18; ++i)
        QVERIFY2(near(v.at(i), expected.at(i)), qPrintable(QString::number(i)));
    // Vertices on the core edges are opaque, and the outer feather vertices have alpha 0, so the
    // stroke edge fades out over the 2 pixels.
    const QVector<float> alpha{1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0};
    for (int i = 0; i < 18; ++i)
        QCOMPARE(c.at(i).w(), alpha.at(i));
}

void TestHwrStrokeTessellator::tapDrawsDot()
{
    HwrStrokeTessellator tessellator;
    tessellator.coreColor = QVector4D(1, 0, 0, 1);
    tessellator.begin({50, 40});
    tessellator.finish();

    const auto batches = tessellator.takeBatches();
    QCOMPARE(batches.size(), 1);
    const auto &v = batches.first().vertices;
    const auto &c = batches.first().colors;
    // 378 vertices are two layers of 189 vertices each, that is 63 triangles per layer, all within
    // 0.8 × 7 = 5.6 pixels of the tap point.
    QCOMPARE(v.size(), 378);
    for (int i = 0; i < v.size(); ++i) {
        const float radius = (v.at(i) - QVector2D(50, 40)).length();
        QVERIFY(radius < 0.8f * 7 + 0.001f);
        // The first layer is half transparent and the second is opaque, and both keep coreColor's
        // red channel.
        QCOMPARE(c.at(i).w(), i < 189 ? 0.5f : 1.0f);
        QCOMPARE(c.at(i).x(), 1.0f);
    }
    // The layer starts at the centre and then the rim point at angle 0, which is 5.6 pixels to the
    // right.
    QVERIFY(near(v.at(0), {50, 40}));
    QVERIFY(near(v.at(1), {50 + 5.6f, 40}));
    // The ring closes on the rim point at angle 0.
    QVERIFY(near(v.at(188), {50 + 5.6f, 40}));
}

void TestHwrStrokeTessellator::curveDrawsFirstHalf()
{
    HwrStrokeTessellator tessellator;
    tessellator.begin({0, 0});
    tessellator.addPoint({10, 0});
    tessellator.addPoint({20, 0});

    // 20 pixels at 1.5 a step make 14 steps, of which the first half (6 joins) is drawn.
    auto batches = tessellator.takeBatches();
    QCOMPARE(batches.size(), 1);
    const auto &v = batches.first().vertices;
    // Each drawn join takes 18 vertices, the same layout as the straight stroke.
    QCOMPARE(v.size(), 6 * 18);
    // The first edge is one pixel wide each side of the start.
    QVERIFY(near(v.at(0), {0, 1}));
    QVERIFY(near(v.at(5), {0, -1}));
    // At the first step, x = 20/14 ≈ 1.43, the stroke has already reached its full half-width of
    // 3.5.
    QVERIFY(near(v.at(1), {20.0f / 14, 3.5f}));
    const QVector2D lastDrawn(6 * 20.0f / 14, 0);
    // The last vertex drawn lies on the outer feather, 3.5 + 2 = 5.5 pixels from the axis, at x =
    // 6 × 20/14 ≈ 8.57.
    QVERIFY(near(v.last(), QVector2D(lastDrawn.x(), 5.5f)));

    // The end joins the last drawn point to the last point.
    tessellator.finish();
    batches = tessellator.takeBatches();
    QCOMPARE(batches.size(), 1);
    // finish() adds exactly one more join, from about x 8.57 to the final point at x 20.
    QCOMPARE(batches.first().vertices.size(), 18);
    QVERIFY(near(batches.first().vertices.at(0), QVector2D(lastDrawn.x(), 3.5f)));
    QVERIFY(near(batches.first().vertices.at(1), {20, 3.5f}));
}

void TestHwrStrokeTessellator::closedSegmentDrawsNothing()
{
    HwrStrokeTessellator tessellator;
    tessellator.begin({5, 5});
    tessellator.addPoint({9, 9});
    tessellator.addPoint({5, 5});
    // The stroke goes out and comes back to its start point, and the tessellator produces no
    // triangles for it.
    QVERIFY(tessellator.takeBatches().isEmpty());
}

void TestHwrStrokeTessellator::vertexBufferOverflow()
{
    HwrStrokeTessellator tessellator;
    // With curveDensity at 0.01, the curve through the third point needs more vertices than the
    // buffer takes.
    tessellator.curveDensity = 0.01f;
    tessellator.begin({0, 0});
    tessellator.addPoint({50, 20});
    QTest::ignoreMessage(QtWarningMsg, "HwrCanvas: vertex buffer size exceeded!");
    tessellator.addPoint({100, 0});
    const auto batches = tessellator.takeBatches();
    QCOMPARE(batches.size(), 1);
    // The batch keeps only the joins that fit: 138 joins, which is 2484 vertices, and the
    // tessellator logs the warning once.
    QCOMPARE(batches.first().vertices.size(), 138 * 18);
    // The stroke goes on from the last point drawn.
    tessellator.finish();
    QCOMPARE(tessellator.takeBatches().first().vertices.size(), 18);
}

void TestHwrStrokeTessellator::pointLimit()
{
    HwrStrokeTessellator tessellator;
    tessellator.begin({0, 0});
    // begin() already counts as one point, so MaximumPoints − 1 more points are accepted. The y
    // value alternates between 0 and 3 so that each point differs from the one before it.
    for (int i = 1; i < HwrStrokeTessellator::MaximumPoints; ++i)
        QVERIFY(tessellator.addPoint({float(i * 3), float((i % 2) * 3)}));
    // The point past the limit is refused, and pointCount() stays at MaximumPoints.
    QVERIFY(!tessellator.addPoint({0, 100}));
    QCOMPARE(tessellator.pointCount(), HwrStrokeTessellator::MaximumPoints);
}

QTEST_MAIN(TestHwrStrokeTessellator)
#include "tst_hwrstroketessellator.moc"
